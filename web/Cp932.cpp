// The conversions between UTF-8 and code page 932 of Text.h: through the tables, or through iconv.
#include "web/Text.h"

#include "web/Cp932Table.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <optional>
#include <string>
#include <string_view>

namespace web {

namespace {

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

// One iconv descriptor per direction and thread, opened on first use.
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

} // namespace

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

} // namespace web
