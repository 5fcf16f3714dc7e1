// Reading and writing INI settings files the way the Windows private-profile functions do: values are
// code page 932 byte strings kept as they are, lines end in CR LF when written (LF alone is read too),
// an existing key is replaced where it stands and everything else in the file is kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// At most this many bytes of a value are read (the private-profile functions read through a buffer of
// 2048 bytes including the terminating NUL).
inline constexpr size_t kIniValueLimit = 2047;

// One settings file held in memory: load it once, read or set any number of keys, save it once.
class IniFile
{
  public:
    enum class LoadResult
    {
        Loaded,
        Missing, // no such file: the document is empty and the first save creates the file
        Failed,  // the file exists but cannot be read: the document is empty, do not save over it
    };

    LoadResult Load(const std::string& path);
    // Writes the whole document. The file is replaced only once the new text is completely written,
    // so a failed save leaves the old file as it was. Returns false on any failure; never throws.
    bool Save(const std::string& path) const;

    // Section and key names compare ASCII-case-insensitively. Values are read without the blanks
    // around them and cut to kIniValueLimit bytes (never in the middle of a double-byte character).
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // Decimal or "0x" hexadecimal; an absent key, or a value that is not a number, gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // True when the integer value is not 0.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // A key that exists is replaced in its line; a new key goes after the last line of its section,
    // a new section at the end of the document. CR and LF inside a value are written as blanks, so a
    // value can never break the file into further keys.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // The document as Save writes it.
    std::string Text() const;

  private:
    std::vector<std::string> lines; // without their line ends
};

// The integer value of a settings text: optional sign, then decimal digits or "0x" and hexadecimal
// digits, nothing else; anything else (or a value outside int) gives defaultValue.
int ParseIniInteger(std::string_view text, int defaultValue);

// Single-key access, one file read (and for a write, one file rewrite) per call.
std::string ReadIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view defaultValue);
int ReadIniInteger(const std::string& path, std::string_view section, std::string_view key, int defaultValue);
bool ReadIniBool(const std::string& path, std::string_view section, std::string_view key, bool defaultValue);
bool WriteIniString(const std::string& path, std::string_view section, std::string_view key, std::string_view value);
bool WriteIniInteger(const std::string& path, std::string_view section, std::string_view key, int value);
bool WriteIniBool(const std::string& path, std::string_view section, std::string_view key, bool value);
