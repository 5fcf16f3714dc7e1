// The run's CSV file: code page 932, every value quoted, CR LF line ends, each row flushed.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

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
    // Writes into an open descriptor, which the writer then owns; false when it cannot.
    bool OpenDescriptor(int fd, CsvEncoding encoding = CsvEncoding::Cp932);
    bool IsOpen() const { return file_ != nullptr; }
    // Every line is written and flushed at once; false when that fails (or failed before).
    bool WriteHeader(bool detailed);
    bool WriteRow(const ItemRecord& record, bool detailed);
    // Flushes the file to the disk and closes it; false when anything written since Open failed
    // (a full disk, an I/O error). Closing a closed writer changes nothing.
    bool Close();
    // A write, flush or close has failed; Error says why (English).
    bool Failed() const { return failed_; }
    const std::string& Error() const { return error_; }

  private:
    bool WriteLine(const std::string& line);
    void Fail(int error);

    struct FileCloser
    {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
    CsvEncoding encoding_ = CsvEncoding::Cp932;
    bool failed_ = false;
    std::string error_;
};

// One CSV line (without the line end) of the given values: each quoted, inner quotes doubled.
// A value a spreadsheet would take for a formula (beginning with "=", "@", a tab or a CR, or with
// "+" or "-" followed by text that holds "(" or "|") gets a single quote in front; then NUL and
// the other control characters except tab become blanks.
std::string FormatCsvLine(const std::string* values, size_t count);
// One value as it goes between the quotes (formula guard and control characters, quotes not yet
// doubled).
std::string CsvValueText(std::string_view value);

// The two header lines (code page 932, without the line end): 13 and 41 columns.
const std::string& SimpleHeader();
const std::string& DetailedHeader();
// The two row layouts of a record (without the line end).
std::string SimpleRow(const ItemRecord& record);
std::string DetailedRow(const ItemRecord& record);

} // namespace engine
