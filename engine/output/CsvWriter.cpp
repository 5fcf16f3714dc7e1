// The run's CSV file: header lines, the two row layouts and the quoting of values.
#include "engine/output/CsvWriter.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdio.h>
#include <string_view>
#include <unistd.h>

#include "web/Text.h"

namespace engine {

namespace {

// Columns of a simple row, in order; "画像URL1" stands under the header "画像URL".
constexpr std::array<int, 13> kSimpleColumns = {
    AuctionId, Title,    CategoryPath,  CurrentPrice, BuyNowPrice, ListingTerms, Bids,
    TimeLeft,  SellerId, SellerPageUrl, Image1,       PageUrl,     FetchedAt,
};

// A spreadsheet evaluates a cell that begins like a formula: "=", "@", "+" or "-", and some also
// after a leading tab or CR. A bare sign before a number ("-5", "+81 3 ...") stays a value; a sign
// before a call or a pipe ("-1+cmd|' /c calc'!A0", "+SUM(A1)") does not.
bool LooksLikeFormula(std::string_view value)
{
    if (value.empty())
        return false;
    const char first = value[0];
    if (first == '=' || first == '@' || first == '\t' || first == '\r')
        return true;
    if (first == '+' || first == '-') {
        // Code page 932 aware: a "|" (0x7C) may be the second byte of a double-byte character.
        const std::string_view rest = value.substr(1);
        return web::ContainsText(rest, "(") || web::ContainsText(rest, "|");
    }
    return false;
}

bool IsBlankedControl(unsigned char byte)
{
    // Bytes below 0x40 are never the second byte of a code page 932 character, and 0x7F is not one
    // either, so a byte test is exact.
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
}

bool NeedsCare(std::string_view value)
{
    if (LooksLikeFormula(value))
        return true;
    // Eight bytes at a time: a word with no byte below 0x20 and none equal to 0x7F holds no
    // blanked control; a word that may hold one is looked at byte by byte (a tab is let through).
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const char* position = value.data();
    const char* const end = position + value.size();
    for (; end - position >= 8; position += 8) {
        std::uint64_t word;
        std::memcpy(&word, position, sizeof word);
        const std::uint64_t below = (word - kOnes * 0x20) & ~word & kHighs;
        const std::uint64_t deleted = word ^ (kOnes * 0x7F);
        const std::uint64_t del = (deleted - kOnes) & ~deleted & kHighs;
        if ((below | del) == 0)
            continue;
        for (int i = 0; i < 8; ++i) {
            if (IsBlankedControl(static_cast<unsigned char>(position[i])))
                return true;
        }
    }
    for (; position != end; ++position) {
        if (IsBlankedControl(static_cast<unsigned char>(*position)))
            return true;
    }
    return false;
}

void AppendQuoted(std::string& line, std::string_view raw)
{
    std::string cleaned;
    std::string_view value = raw;
    if (NeedsCare(raw)) {
        cleaned = CsvValueText(raw);
        value = cleaned;
    }
    line += '"';
    // A quote inside a value is doubled so that the value cannot end early; 0x22 is never the
    // second byte of a double-byte character, so a plain byte scan is safe.
    size_t from = 0;
    for (size_t quote = value.find('"'); quote != std::string_view::npos; quote = value.find('"', from)) {
        line.append(value, from, quote + 1 - from);
        line += '"';
        from = quote + 1;
    }
    line.append(value, from);
    line += '"';
}

// Appends the values of the given record columns as one line.
template <typename Columns> std::string FormatColumns(const ItemRecord& record, const Columns& columns)
{
    size_t size = 0;
    for (int column : columns)
        size += record[column].size() + 3;
    std::string line;
    line.reserve(size + 8);
    for (int column : columns) {
        if (!line.empty())
            line += ',';
        AppendQuoted(line, record[column]);
    }
    return line;
}

} // namespace

std::string CsvValueText(std::string_view value)
{
    std::string text;
    text.reserve(value.size() + 1);
    // The guard looks at the value as it came, so a value beginning with a CR is guarded before
    // the CR becomes a blank.
    if (LooksLikeFormula(value))
        text += '\'';
    for (char byte : value)
        text += IsBlankedControl(static_cast<unsigned char>(byte)) ? ' ' : byte;
    return text;
}

std::string FormatCsvLine(const std::string* values, size_t count)
{
    std::string line;
    size_t size = 0;
    for (size_t i = 0; i < count; ++i)
        size += values[i].size() + 3;
    line.reserve(size);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            line += ',';
        AppendQuoted(line, values[i]);
    }
    return line;
}

const std::string& SimpleHeader()
{
    static const std::string header = [] {
        std::array<std::string, kSimpleColumns.size()> names;
        for (size_t i = 0; i < names.size(); ++i)
            names[i] =
                kSimpleColumns[i] == Image1 ? web::Sjis("画像URL") : web::Sjis(FieldHeaderUtf8(kSimpleColumns[i]));
        return FormatCsvLine(names.data(), names.size());
    }();
    return header;
}

const std::string& DetailedHeader()
{
    static const std::string header = [] {
        std::array<std::string, FieldCount> names;
        for (int i = 0; i < FieldCount; ++i)
            names[static_cast<size_t>(i)] = web::Sjis(FieldHeaderUtf8(i));
        return FormatCsvLine(names.data(), names.size());
    }();
    return header;
}

std::string SimpleRow(const ItemRecord& record)
{
    return FormatColumns(record, kSimpleColumns);
}

std::string DetailedRow(const ItemRecord& record)
{
    return FormatCsvLine(record.fields.data(), record.fields.size());
}

bool CsvWriter::Open(const std::string& path, CsvEncoding encoding)
{
    encoding_ = encoding;
    failed_ = false;
    error_.clear();
    // Binary mode: the line end CR LF is written explicitly.
    file_.reset(std::fopen(path.c_str(), "wb"));
    if (!file_)
        Fail(errno);
    return file_ != nullptr;
}

bool CsvWriter::OpenDescriptor(int fd, CsvEncoding encoding)
{
    encoding_ = encoding;
    failed_ = false;
    error_.clear();
    file_.reset(fd >= 0 ? ::fdopen(fd, "wb") : nullptr);
    if (!file_) {
        Fail(fd >= 0 ? errno : EBADF);
        if (fd >= 0)
            ::close(fd);
    }
    return file_ != nullptr;
}

void CsvWriter::Fail(int error)
{
    if (failed_)
        return;
    failed_ = true;
    error_ = error != 0 ? std::strerror(error) : "write failed";
}

bool CsvWriter::WriteLine(const std::string& cp932Line)
{
    if (!file_ || failed_)
        return false;
    std::string converted;
    if (encoding_ == CsvEncoding::Utf8)
        converted = web::Cp932ToUtf8(cp932Line);
    const std::string& line = encoding_ == CsvEncoding::Utf8 ? converted : cp932Line;
    errno = 0;
    // Each row is flushed: rows already handled survive a crash or a killed process, and a full
    // disk is noticed at the row it cuts.
    if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size() ||
        std::fwrite("\r\n", 1, 2, file_.get()) != 2 || std::fflush(file_.get()) != 0) {
        Fail(errno);
        return false;
    }
    return true;
}

bool CsvWriter::WriteHeader(bool detailed)
{
    return WriteLine(detailed ? DetailedHeader() : SimpleHeader());
}

bool CsvWriter::WriteRow(const ItemRecord& record, bool detailed)
{
    if (!file_)
        return false;
    return WriteLine(detailed ? DetailedRow(record) : SimpleRow(record));
}

bool CsvWriter::Close()
{
    if (!file_)
        return !failed_;
    std::FILE* file = file_.release();
    errno = 0;
    if (std::fflush(file) != 0)
        Fail(errno);
    // On the disk before the file takes the place of an older one.
    const int fd = ::fileno(file);
    if (fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        Fail(errno);
    if (std::fclose(file) != 0)
        Fail(errno);
    return !failed_;
}

} // namespace engine
