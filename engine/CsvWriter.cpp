// The run's CSV file: header lines, the two row layouts and the quoting of values.
#include "engine/CsvWriter.h"

#include <array>
#include <string_view>

#include "web/Text.h"

namespace engine {

namespace {

// Columns of a simple row, in order; "画像URL1" stands under the header "画像URL".
constexpr std::array<int, 13> kSimpleColumns = {
    AuctionId, Title,    CategoryPath,  CurrentPrice, BuyNowPrice, ListingTerms, Bids,
    TimeLeft,  SellerId, SellerPageUrl, Image1,       PageUrl,     FetchedAt,
};

void AppendQuoted(std::string& line, std::string_view value)
{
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
    // Binary mode: the line end CR LF is written explicitly.
    file_.reset(std::fopen(path.c_str(), "wb"));
    return file_ != nullptr;
}

namespace {

void WriteLine(std::FILE* file, CsvEncoding encoding, const std::string& line)
{
    if (!file)
        return;
    const std::string bytes = encoding == CsvEncoding::Utf8 ? web::Cp932ToUtf8(line) : line;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fwrite("\r\n", 1, 2, file);
    // Rows already handled survive a crash or a killed process.
    std::fflush(file);
}

} // namespace

void CsvWriter::WriteHeader(bool detailed)
{
    WriteLine(file_.get(), encoding_, detailed ? DetailedHeader() : SimpleHeader());
}

void CsvWriter::WriteRow(const ItemRecord& record, bool detailed)
{
    if (!file_)
        return;
    WriteLine(file_.get(), encoding_, detailed ? DetailedRow(record) : SimpleRow(record));
}

void CsvWriter::Close()
{
    file_.reset();
}

} // namespace engine
