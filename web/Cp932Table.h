// The code page 932 tables iconv fills once per process, which the conversions of Text.h look up.
#pragma once

#include <array>
#include <cstdint>
#include <iconv.h>
#include <memory>
#include <vector>

namespace web {

// An iconv descriptor with one owner.
struct IconvCloser
{
    void operator()(void* handle) const { iconv_close(static_cast<iconv_t>(handle)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;
// Null when iconv cannot convert between the two encodings.
IconvHandle OpenIconv(const char* to, const char* from);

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

// Code page 932 to UTF-8 as iconv converts each byte and pair of bytes, asked of iconv once per
// process, for the same reason and with the same result as ForwardTable.
struct BackTable
{
    // Single bytes, and the pairs of each lead byte (row index, -1 for no lead byte).
    std::array<Utf8Piece, 256> single{};
    std::array<int, 256> pairRow{};
    std::vector<Utf8Piece> pairs;
};

// The tables of this process, built by their first caller; null when iconv has no code page 932,
// or reads it in a way a table cannot hold.
const ForwardTable* TheForwardTable();
const BackTable* TheBackTable();

} // namespace web
