// Text helpers over byte strings: trimming, tags, splitting, code page 932 conversion and the
// double-byte aware search and replace.
#include "web/Text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <optional>
#include <vector>

namespace web {

namespace {

// Length of the code page 932 character starting at pos (1 or 2; 1 for a lead byte at the end).
size_t CharLength(std::string_view text, size_t pos)
{
    return IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}

bool IsAsciiLetter(char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

bool IsAscii(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; p != end; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    }
    return true;
}

// Compares needle with text at pos, folding ASCII letters only where they stand as single-byte
// characters of the needle (the trail byte of a double-byte character is compared exactly).
bool MatchesFolded(std::string_view text, size_t pos, std::string_view needle)
{
    for (size_t i = 0; i < needle.size(); ++i) {
        const char want = needle[i];
        const char have = text[pos + i];
        if (IsLeadByte(static_cast<unsigned char>(want)) && i + 1 < needle.size()) {
            if (have != want || text[pos + i + 1] != needle[i + 1])
                return false;
            ++i;
        } else if (FoldAscii(have) != FoldAscii(want)) {
            return false;
        }
    }
    return true;
}

// Finds needle at or after from, where from is the start of a character. A candidate found by the
// byte search counts only when it starts a character; boundaries are tracked from `from` onward,
// so a whole scan stays linear.
size_t FindCharAligned(std::string_view text, std::string_view needle, size_t from, bool ignoreCase)
{
    if (from > text.size() || needle.size() > text.size() - from)
        return std::string::npos;
    if (needle.empty())
        return from;

    bool folded = false;
    if (ignoreCase) {
        for (char byte : needle)
            folded = folded || IsAsciiLetter(byte);
    }

    size_t boundary = from;
    size_t candidate = from;
    const size_t last = text.size() - needle.size();
    while (candidate <= last) {
        if (folded) {
            const char first = FoldAscii(needle[0]);
            while (candidate <= last && FoldAscii(text[candidate]) != first)
                ++candidate;
            if (candidate > last)
                return std::string::npos;
        } else {
            candidate = text.find(needle, candidate);
            if (candidate == std::string::npos)
                return std::string::npos;
        }
        while (boundary < candidate)
            boundary += CharLength(text, boundary);
        if (boundary == candidate && (!folded || MatchesFolded(text, candidate, needle)))
            return candidate;
        ++candidate;
    }
    return std::string::npos;
}

std::string Replace(std::string_view text, std::string_view from, std::string_view to, bool ignoreCase, bool all)
{
    if (from.empty())
        return std::string(text);
    std::string result;
    size_t position = 0;
    size_t match = FindCharAligned(text, from, 0, ignoreCase);
    if (match == std::string::npos)
        return std::string(text);
    result.reserve(text.size() + (to.size() > from.size() ? to.size() - from.size() : 0) * 4);
    while (match != std::string::npos) {
        result.append(text.substr(position, match - position));
        result.append(to);
        position = match + from.size();
        if (!all)
            break;
        match = FindCharAligned(text, from, position, ignoreCase);
    }
    result.append(text.substr(position));
    return result;
}

// One iconv descriptor per direction and thread, opened on first use.
struct IconvCloser
{
    void operator()(void* handle) const { iconv_close(static_cast<iconv_t>(handle)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle OpenIconv(const char* to, const char* from)
{
    iconv_t handle = iconv_open(to, from);
    if (handle == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    return IconvHandle(handle);
}

iconv_t Utf8ToCp932Handle()
{
    thread_local IconvHandle handle = OpenIconv("CP932", "UTF-8");
    return static_cast<iconv_t>(handle.get());
}

iconv_t Cp932ToUtf8Handle()
{
    thread_local IconvHandle handle = OpenIconv("UTF-8", "CP932");
    return static_cast<iconv_t>(handle.get());
}

// Length of the well-formed UTF-8 sequence at the start of bytes, or 0 when it is not one.
size_t Utf8SequenceLength(const unsigned char* bytes, size_t available)
{
    const unsigned char lead = bytes[0];
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (available < length || bytes[1] < low || bytes[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return 0;
    }
    return length;
}

// Runs the whole input through handle. Where the converter refuses input, skip(position, left)
// says how many bytes to replace by one "?".
template <typename SkipFunction>
std::string Convert(iconv_t handle, std::string_view input, size_t sizeFactor, SkipFunction skip)
{
    std::string output;
    if (handle == nullptr) {
        output.reserve(input.size());
        for (char byte : input)
            output.push_back(static_cast<unsigned char>(byte) < 0x80 ? byte : '?');
        return output;
    }
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    output.resize(input.size() * sizeFactor + 16);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    size_t written = 0;
    while (inLeft > 0) {
        char* out = output.data() + written;
        size_t outLeft = output.size() - written;
        const size_t result = iconv(handle, &in, &inLeft, &out, &outLeft);
        written = output.size() - outLeft;
        if (result != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            output.resize(output.size() * 2);
            continue;
        }
        // EILSEQ, or EINVAL for a sequence cut off at the end: one "?" per refused piece.
        const size_t skipped = skip(reinterpret_cast<const unsigned char*>(in), inLeft);
        in += skipped;
        inLeft -= skipped;
        if (written == output.size())
            output.resize(output.size() * 2);
        output[written++] = '?';
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state (none for these encodings, but iconv expects the call).
    for (;;) {
        char* out = output.data() + written;
        size_t outLeft = output.size() - written;
        if (iconv(handle, nullptr, nullptr, &out, &outLeft) != static_cast<size_t>(-1)) {
            written = output.size() - outLeft;
            break;
        }
        if (errno != E2BIG)
            break;
        output.resize(output.size() * 2);
    }
    output.resize(written);
    return output;
}

// Code point of a well-formed UTF-8 sequence of 1 to 3 bytes.
std::uint32_t DecodeUtf8(const unsigned char* bytes, size_t length)
{
    switch (length) {
    case 1:
        return bytes[0];
    case 2:
        return (std::uint32_t{bytes[0] & 0x1Fu} << 6) | (bytes[1] & 0x3Fu);
    default:
        return (std::uint32_t{bytes[0] & 0x0Fu} << 12) | (std::uint32_t{bytes[1] & 0x3Fu} << 6) | (bytes[2] & 0x3Fu);
    }
}

// Entries of the table from code points: a code page 932 character of one byte (below 0x100) or
// two (lead byte high), or one of these.
constexpr std::uint16_t kRefused = 0xFFFF;     // iconv refuses the character: one "?"
constexpr std::uint16_t kLeftToIconv = 0xFFFE; // iconv gives something else: it converts it itself

// A character's UTF-8 bytes; length 0 for a pair that code page 932 does not hold.
struct Utf8Piece
{
    unsigned char bytes[3] = {};
    unsigned char length = 0;
};
constexpr Utf8Piece kQuestionMark{{'?', 0, 0}, 1};

// The UTF-8 form of a code point of the basic plane that is not a surrogate.
std::string EncodeUtf8(std::uint32_t codePoint)
{
    std::string utf8;
    if (codePoint < 0x80) {
        utf8 += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        utf8 += static_cast<char>(0xC0 | (codePoint >> 6));
        utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        utf8 += static_cast<char>(0xE0 | (codePoint >> 12));
        utf8 += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return utf8;
}

// Converts the whole input with handle in one call: its output when iconv took all of it without
// complaint, nullopt when it refused or stopped.
std::optional<std::string> ConvertWhole(iconv_t handle, std::string_view input)
{
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(handle, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return std::nullopt;
    if (iconv(handle, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
        return std::nullopt;
    return std::string(buffer, sizeof buffer - outLeft);
}

// The table entry of what iconv made of one character: nothing (refused), one byte or a pair.
std::uint16_t EntryOf(const std::optional<std::string>& converted)
{
    if (!converted || converted->empty())
        return converted ? kLeftToIconv : kRefused;
    const auto first = static_cast<unsigned char>((*converted)[0]);
    if (converted->size() == 1)
        return first;
    if (converted->size() == 2 && first != 0)
        return static_cast<std::uint16_t>((first << 8) | static_cast<unsigned char>((*converted)[1]));
    return kLeftToIconv;
}

// UTF-8 to code page 932 as iconv converts each character, asked of iconv once per process. The
// conversion of a text then looks its characters up instead of passing through iconv's converter,
// with the same bytes as a result: what iconv does with a character is what the table holds,
// including its choices where code page 932's own table and Unicode's differ.
struct ForwardTable
{
    // From code points of the basic plane: 256 blocks of 256 entries; blocks without a single
    // character of the code page share the first, all refused.
    std::array<std::uint16_t, 256> blockOf{};
    std::vector<std::array<std::uint16_t, 256>> blocks;
    bool asciiKept = true; // every ASCII character converts to its own byte

    std::uint16_t FromCodePoint(std::uint32_t codePoint) const
    {
        return blocks[blockOf[codePoint >> 8]][codePoint & 0xFF];
    }
};

// Code points first..last of the basic plane but the surrogates and the line feed, each behind a
// line feed, through iconv in one pass that leaves out what it cannot convert: the converted
// pieces between the line feeds are the characters' entries, an empty piece a refused character.
// False when iconv does not run the pass through as expected.
bool ConvertInOnePass(iconv_t handle, std::uint32_t first, std::uint32_t last, std::vector<std::uint16_t>& entries)
{
    auto listed = [](std::uint32_t codePoint) {
        return codePoint != '\n' && (codePoint < 0xD800 || codePoint > 0xDFFF);
    };
    std::string input;
    for (std::uint32_t codePoint = first; codePoint <= last; ++codePoint) {
        if (listed(codePoint)) {
            input += '\n';
            input += EncodeUtf8(codePoint);
        }
    }
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    std::string output(input.size() + 16, '\0');
    char* in = input.data();
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    while (inLeft > 0) {
        const size_t before = inLeft;
        if (iconv(handle, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
            break;
        // Left-out characters are reported as EILSEQ, at the end or where iconv paused.
        if (errno != EILSEQ || inLeft == before)
            return inLeft == 0 && errno == EILSEQ;
    }
    output.resize(output.size() - outLeft);

    size_t at = 0;
    for (std::uint32_t codePoint = first; codePoint <= last; ++codePoint) {
        if (!listed(codePoint))
            continue;
        if (at >= output.size() || output[at] != '\n')
            return false;
        const size_t end = std::min(output.find('\n', at + 1), output.size());
        const std::string_view piece(output.data() + at + 1, end - at - 1);
        entries[codePoint] = EntryOf(piece.empty() ? std::nullopt : std::optional<std::string>(piece));
        at = end;
    }
    return at == output.size();
}

// The whole basic plane in passes of 4096 code points (small buffers, a small peak of memory).
bool ConvertInPasses(std::vector<std::uint16_t>& entries)
{
    iconv_t handle = iconv_open("CP932//IGNORE", "UTF-8");
    if (handle == reinterpret_cast<iconv_t>(-1))
        return false;
    const IconvHandle owner(handle);
    for (std::uint32_t first = 0; first <= 0xFFFF; first += 0x1000) {
        if (!ConvertInOnePass(handle, first, first + 0xFFF, entries))
            return false;
    }
    return true;
}

std::unique_ptr<ForwardTable> BuildForwardTable()
{
    const IconvHandle forward = OpenIconv("CP932", "UTF-8");
    if (!forward)
        return nullptr;
    const auto toCp932 = static_cast<iconv_t>(forward.get());
    std::vector<std::uint16_t> entries(0x10000, kRefused);
    if (!ConvertInPasses(entries)) {
        // One call per character: the same entries, a few times slower to fill.
        for (std::uint32_t codePoint = 0; codePoint <= 0xFFFF; ++codePoint) {
            if (codePoint < 0xD800 || codePoint > 0xDFFF)
                entries[codePoint] = EntryOf(ConvertWhole(toCp932, EncodeUtf8(codePoint)));
        }
    }
    entries['\n'] = EntryOf(ConvertWhole(toCp932, "\n"));

    auto table = std::make_unique<ForwardTable>();
    table->blocks.emplace_back().fill(kRefused);
    for (std::uint32_t high = 0; high < 256; ++high) {
        std::array<std::uint16_t, 256> block{};
        bool any = false;
        for (std::uint32_t low = 0; low < 256; ++low) {
            const std::uint32_t codePoint = (high << 8) | low;
            block[low] = entries[codePoint];
            any = any || entries[codePoint] != kRefused;
            if (codePoint < 0x80 && entries[codePoint] != codePoint)
                table->asciiKept = false;
        }
        if (any) {
            table->blockOf[high] = static_cast<std::uint16_t>(table->blocks.size());
            table->blocks.push_back(block);
        }
    }
    return table;
}

// Code page 932 to UTF-8 as iconv converts each byte and pair of bytes, asked of iconv once per
// process, for the same reason and with the same result as ForwardTable.
struct BackTable
{
    // Single bytes, and the pairs of each lead byte (row index, -1 for no lead byte).
    std::array<Utf8Piece, 256> single{};
    std::array<int, 256> pairRow{};
    std::vector<Utf8Piece> pairs;
};

std::unique_ptr<BackTable> BuildBackTable()
{
    const IconvHandle back = OpenIconv("UTF-8", "CP932");
    if (!back)
        return nullptr;
    auto table = std::make_unique<BackTable>();
    const auto toUtf8 = static_cast<iconv_t>(back.get());
    bool usable = true;
    auto pieceOf = [&usable](const std::string& utf8) {
        Utf8Piece piece;
        if (utf8.empty() || utf8.size() > sizeof piece.bytes) {
            usable = false;
        } else {
            std::memcpy(piece.bytes, utf8.data(), utf8.size());
            piece.length = static_cast<unsigned char>(utf8.size());
        }
        return piece;
    };
    // Converts bytes in one call: 1 when iconv took them all, 0 when it refused at the first byte,
    // -1 when the first byte wants another after it, 2 for anything else.
    std::string converted;
    auto ask = [toUtf8, &converted](const char* bytes, size_t size) {
        iconv(toUtf8, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes);
        size_t inLeft = size;
        char buffer[16];
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(toUtf8, &in, &inLeft, &out, &outLeft);
        converted.assign(buffer, sizeof buffer - outLeft);
        if (result != static_cast<size_t>(-1) && inLeft == 0)
            return 1;
        if (result == static_cast<size_t>(-1) && inLeft == size && errno == EILSEQ)
            return 0;
        if (result == static_cast<size_t>(-1) && inLeft == size && errno == EINVAL)
            return -1;
        return 2;
    };
    for (int byte = 0; byte < 256; ++byte) {
        table->pairRow[static_cast<size_t>(byte)] = -1;
        const char alone = static_cast<char>(byte);
        const int answer = ask(&alone, 1);
        if (answer == 1) {
            table->single[static_cast<size_t>(byte)] = pieceOf(converted);
        } else if (answer == 0) {
            table->single[static_cast<size_t>(byte)] = kQuestionMark;
        } else if (answer == -1) {
            // The first byte of a pair: each of its 256 second bytes is asked as a pair.
            table->pairRow[static_cast<size_t>(byte)] = static_cast<int>(table->pairs.size() / 256);
            for (int trail = 0; trail < 256; ++trail) {
                const char pair[2] = {alone, static_cast<char>(trail)};
                const int pairAnswer = ask(pair, 2);
                if (pairAnswer == 1)
                    table->pairs.push_back(pieceOf(converted));
                else if (pairAnswer == 0)
                    table->pairs.emplace_back(); // refused at the lead byte: "?" and the trail read anew
                else {
                    usable = false;
                    table->pairs.emplace_back();
                }
            }
        } else {
            usable = false;
        }
    }
    // A byte or pair that iconv reads otherwise than one character at a time: no table.
    if (!usable)
        return nullptr;
    return table;
}

// The tables of this process: each built by its first caller, in any thread (the initialisation
// of a function-local static is thread-safe), and only read afterwards, an immutable cache. Null
// when iconv has no code page 932, or reads it in a way a table cannot hold; the conversions then
// go through iconv itself.
const ForwardTable* TheForwardTable()
{
    static const std::unique_ptr<ForwardTable> table = BuildForwardTable();
    return table.get();
}

const BackTable* TheBackTable()
{
    static const std::unique_ptr<BackTable> table = BuildBackTable();
    return table.get();
}

} // namespace

std::string_view TrimView(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text)
{
    return std::string(TrimView(text));
}

std::string Utf8ToCp932ByIconv(std::string_view utf8)
{
    if (IsAscii(utf8))
        return std::string(utf8);
    // A character code page 932 cannot hold is skipped whole; invalid UTF-8 one byte at a time.
    return Convert(Utf8ToCp932Handle(), utf8, 1, [](const unsigned char* bytes, size_t left) -> size_t {
        const size_t length = Utf8SequenceLength(bytes, left);
        return length == 0 ? 1 : length;
    });
}

std::string Cp932ToUtf8ByIconv(std::string_view cp932)
{
    if (IsAscii(cp932))
        return std::string(cp932);
    return Convert(Cp932ToUtf8Handle(), cp932, 3, [](const unsigned char*, size_t) -> size_t { return 1; });
}

std::string Utf8ToCp932(std::string_view utf8)
{
    if (IsAscii(utf8))
        return std::string(utf8);
    const ForwardTable* tables = TheForwardTable();
    if (tables == nullptr)
        return Utf8ToCp932ByIconv(utf8);
    std::string output;
    output.resize(utf8.size());
    char* out = output.data();
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    for (size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80 && tables->asciiKept) {
            // A run of ASCII is copied as it stands, eight bytes at a time.
            size_t end = i + 1;
            for (std::uint64_t word; size - end >= 8; end += 8) {
                std::memcpy(&word, bytes + end, sizeof word);
                if (word & 0x8080808080808080ull)
                    break;
            }
            while (end < size && bytes[end] < 0x80)
                ++end;
            std::memcpy(out, bytes + i, end - i);
            out += end - i;
            i = end;
            continue;
        }
        // One code page 932 byte or two for every character of one to four UTF-8 bytes: the
        // output never outgrows the input, except through the rare characters left to iconv.
        const size_t length = lead < 0x80 ? 1 : Utf8SequenceLength(bytes + i, size - i);
        if (length == 0) {
            *out++ = '?';
            ++i;
            continue;
        }
        const std::uint16_t entry = length == 4 ? kLeftToIconv : tables->FromCodePoint(DecodeUtf8(bytes + i, length));
        if (entry == kRefused) {
            *out++ = '?';
        } else if (entry == kLeftToIconv) {
            const std::string piece = Utf8ToCp932ByIconv(utf8.substr(i, length));
            const size_t at = static_cast<size_t>(out - output.data());
            output.resize(output.size() + piece.size());
            out = output.data() + at;
            out = std::copy(piece.begin(), piece.end(), out);
        } else if (entry < 0x100) {
            *out++ = static_cast<char>(entry);
        } else {
            *out++ = static_cast<char>(entry >> 8);
            *out++ = static_cast<char>(entry & 0xFF);
        }
        i += length;
    }
    output.resize(static_cast<size_t>(out - output.data()));
    return output;
}

std::optional<std::string> Utf8ToCp932Exact(std::string_view utf8)
{
    if (IsAscii(utf8))
        return std::string(utf8);
    // Checked here rather than left to iconv, which may accept what is not well-formed UTF-8
    // (surrogates, overlong forms).
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(bytes + i, utf8.size() - i);
        if (length == 0)
            return std::nullopt;
        i += length;
    }
    if (Utf8ToCp932Handle() == nullptr)
        return std::nullopt;
    bool refused = false;
    std::string converted =
        Convert(Utf8ToCp932Handle(), utf8, 1, [&refused](const unsigned char* at, size_t left) -> size_t {
            refused = true;
            const size_t length = Utf8SequenceLength(at, left);
            return length == 0 ? 1 : length;
        });
    if (refused)
        return std::nullopt;
    return converted;
}

std::string Cp932ToUtf8(std::string_view cp932)
{
    if (IsAscii(cp932))
        return std::string(cp932);
    const BackTable* tables = TheBackTable();
    if (tables == nullptr)
        return Cp932ToUtf8ByIconv(cp932);
    std::string output;
    output.reserve(cp932.size() * 3 / 2 + 16);
    const auto* bytes = reinterpret_cast<const unsigned char*>(cp932.data());
    const size_t size = cp932.size();
    for (size_t i = 0; i < size;) {
        const unsigned char byte = bytes[i];
        const Utf8Piece* piece = &tables->single[byte];
        size_t taken = 1;
        if (tables->pairRow[byte] >= 0) {
            // A lead byte: with its trail byte one character, alone at the end one "?"; a pair
            // the code page does not hold is one "?" for the lead, and the trail byte is read anew.
            piece = &kQuestionMark;
            if (i + 1 < size) {
                const Utf8Piece& pair = tables->pairs[static_cast<size_t>(tables->pairRow[byte]) * 256 + bytes[i + 1]];
                if (pair.length > 0) {
                    piece = &pair;
                    taken = 2;
                }
            }
        }
        output.append(reinterpret_cast<const char*>(piece->bytes), piece->length);
        i += taken;
    }
    return output;
}

std::string StripTags(std::string_view text)
{
    std::string result;
    size_t position = 0;
    for (;;) {
        const size_t open = text.find('<', position);
        if (open == std::string_view::npos)
            break;
        const size_t close = text.find('>', open + 1);
        if (close == std::string_view::npos)
            break;
        if (result.empty())
            result.reserve(text.size());
        result.append(text.substr(position, open - position));
        position = close + 1;
    }
    result.append(text.substr(position));
    return result;
}

std::string CleanLine(std::string_view rawLine)
{
    return Trim(StripTags(Utf8ToCp932(TrimView(rawLine))));
}

bool SameTextIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool ParseDecimal(std::string_view text, long long& value)
{
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos == text.size())
        return false;
    unsigned long long magnitude = 0;
    const unsigned long long limit = negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9')
            return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    return true;
}

int DecimalOrZero(std::string_view text)
{
    long long value = 0;
    if (!ParseDecimal(text, value) || value < INT_MIN || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}

void SplitText(std::string_view text, std::string_view delimiter, std::vector<std::string>& pieces)
{
    if (delimiter.empty()) {
        if (!text.empty())
            pieces.emplace_back(text);
        return;
    }
    size_t position = 0;
    while (position < text.size()) {
        const size_t match = FindCharAligned(text, delimiter, position, false);
        if (match == std::string::npos) {
            pieces.emplace_back(text.substr(position));
            return;
        }
        if (match > position)
            pieces.emplace_back(text.substr(position, match - position));
        position = match + delimiter.size();
    }
}

size_t FindText(std::string_view text, std::string_view needle, size_t from, bool ignoreCase)
{
    return FindCharAligned(text, needle, from, ignoreCase);
}

bool ContainsText(std::string_view text, std::string_view needle, bool ignoreCase)
{
    return FindCharAligned(text, needle, 0, ignoreCase) != std::string::npos;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to, bool ignoreCase)
{
    return Replace(text, from, to, ignoreCase, true);
}

std::string ReplaceFirst(std::string_view text, std::string_view from, std::string_view to, bool ignoreCase)
{
    return Replace(text, from, to, ignoreCase, false);
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::string Sjis(std::string_view utf8Literal)
{
    return Utf8ToCp932(utf8Literal);
}

} // namespace web
