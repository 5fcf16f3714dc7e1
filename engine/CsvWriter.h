// The run's CSV file: code page 932 (or UTF-8 on request), every value quoted, CR LF line ends, each
// row flushed.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "engine/ItemRecord.h"

namespace engine {

// The bytes of the file. The records are code page 932 throughout; UTF-8 converts each line as it
// is written (no byte-order mark), for tools that cannot read code page 932.
enum class CsvEncoding
{
    Cp932,
    Utf8,
};

class CsvWriter
{
  public:
    // Creates or truncates the file; false when it cannot be opened (nothing is written then).
    bool Open(const std::string& path, CsvEncoding encoding = CsvEncoding::Cp932);
    bool IsOpen() const { return file_ != nullptr; }
    void WriteHeader(bool detailed);
    void WriteRow(const ItemRecord& record, bool detailed);
    void Close();

  private:
    struct FileCloser
    {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
    CsvEncoding encoding_ = CsvEncoding::Cp932;
};

// One CSV line (without the line end) of the given values: each quoted, inner quotes doubled.
std::string FormatCsvLine(const std::string* values, size_t count);

// The two header lines (code page 932, without the line end): 13 and 41 columns.
const std::string& SimpleHeader();
const std::string& DetailedHeader();
// The two row layouts of a record (without the line end).
std::string SimpleRow(const ItemRecord& record);
std::string DetailedRow(const ItemRecord& record);

} // namespace engine
