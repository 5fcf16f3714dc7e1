// The code page 932 tables of Cp932Table.h, asked of iconv one character at a time.
#include "web/Cp932Table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace web {

IconvHandle OpenIconv(const char* to, const char* from)
{
    iconv_t handle = iconv_open(to, from);
    if (handle == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    return IconvHandle(handle);
}

namespace {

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

} // namespace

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

} // namespace web
