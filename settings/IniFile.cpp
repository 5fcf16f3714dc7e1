// INI settings files with the behaviour of the Windows private-profile functions.
#include "settings/IniFile.h"

#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "web/TempFile.h"
#include "web/Text.h"

namespace {

std::string_view TrimBlanks(std::string_view text)
{
    // Only spaces and tabs count as blanks; a line of nothing but blanks gives an empty view.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The section name of a header line "[name]", or nothing when the line is not a header. The closing
// bracket is searched double-byte aware: "]" is also the second byte of some characters.
std::optional<std::string_view> SectionName(std::string_view line)
{
    const std::string_view text = TrimBlanks(line);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    // Skips two bytes at a lead byte, so a "]" trail byte is not taken as the close. Without any
    // "]", i reaches the end and "[abc" reads as section "abc".
    size_t i = 1;
    while (i < text.size() && text[i] != ']')
        i += (web::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
    return TrimBlanks(text.substr(1, i - 1));
}

// Both views point into the line string, so they are valid only while that line lives.
struct KeyLine
{
    std::string_view key;
    std::string_view value;
};

// A "key=value" line; comment lines (";") and lines without "=" hold no key. "=" (0x3D) is never the
// second byte of a double-byte character, so a plain search is safe.
std::optional<KeyLine> ParseKeyLine(std::string_view line)
{
    const std::string_view text = TrimBlanks(line);
    // Lines starting with "[" never hold a key, even when they contain "=".
    if (text.empty() || text.front() == ';' || text.front() == '[')
        return std::nullopt;
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    // The split is at the first "=", so "a = b = c" gives key "a" and value "b = c".
    return KeyLine{TrimBlanks(text.substr(0, equals)), TrimBlanks(text.substr(equals + 1))};
}

// The first limit bytes of value, one byte fewer when that would split a double-byte character.
std::string_view CutValue(std::string_view value, size_t limit)
{
    if (value.size() <= limit)
        return value;
    size_t end = 0;
    // Example: limit 5, with "ab" followed by two 2-byte characters (6 bytes): end goes 0, 1, 2,
    // 4; the next character would end at 6 > 5, so 4 bytes are kept.
    while (end < limit) {
        const size_t width = web::IsLeadByte(static_cast<unsigned char>(value[end])) ? 2 : 1;
        if (end + width > limit)
            break;
        end += width;
    }
    return value.substr(0, end);
}

struct SectionRange
{
    size_t header; // index of the header line
    size_t end;    // one past the section's last line
};

std::optional<SectionRange> FindSection(const std::vector<std::string>& lines, std::string_view section)
{
    // Only the first header that matches, compared without case, is used. A later section of the
    // same name is ignored by both reads and writes.
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(lines[i]);
        if (!name || !web::SameTextIgnoreCase(*name, section))
            continue;
        size_t end = i + 1;
        // A section runs up to the next header line or to the end of the file.
        while (end < lines.size() && !SectionName(lines[end]))
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::string ComposeKeyLine(std::string_view key, std::string_view value)
{
    std::string line;
    line.reserve(key.size() + 1 + value.size());
    line.append(key);
    line.push_back('=');
    // CR and LF in a value become spaces, so the value cannot turn into extra lines on the next
    // Load.
    for (const char c : value)
        line.push_back((c == '\r' || c == '\n') ? ' ' : c);
    return line;
}

} // namespace

IniFile::LoadResult IniFile::Load(const std::string& path)
{
    // Cleared first, so after Missing or Failed the object holds an empty file; writers build on
    // that.
    lines.clear();
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // not_found is checked before the error, so a missing file reads as Missing. A directory or
    // other non-regular path is Failed.
    if (status.type() == std::filesystem::file_type::not_found)
        return LoadResult::Missing;
    if (error || status.type() != std::filesystem::file_type::regular)
        return LoadResult::Failed;

    std::ifstream in(path, std::ios::binary);
    if (!in)
        return LoadResult::Failed;
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return LoadResult::Failed;

    size_t start = 0;
    // Splits at LF and drops one CR before it. Example: "a\r\nb" gives {"a","b"}, and "a\n\n"
    // gives {"a",""}; a final newline adds no empty line.
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        const size_t next = (end == std::string::npos) ? content.size() : end + 1;
        if (end == std::string::npos)
            end = content.size();
        if (end > start && content[end - 1] == '\r')
            --end;
        lines.emplace_back(content, start, end - start);
        start = next;
    }
    return LoadResult::Loaded;
}

bool IniFile::Save(const std::string& path) const
{
    namespace fs = std::filesystem;
    try {
        std::error_code error;
        fs::path target = path;
        // Replace the file a link points at, not the link.
        if (fs::is_symlink(target, error)) {
            target = fs::weakly_canonical(target, error);
            if (error)
                return false;
        }
        // A new file under a unique name, exclusively and never through a link, renamed over the
        // old one, whose owner and permissions it keeps.
        web::TempFile file;
        if (!file.Create(target.string(), 0666) || !file.Write(Text()))
            return false;
        web::TakeOwner(file.Descriptor(), web::OwnerOf(target.string()));
        return file.Commit(target.string());
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const
{
    const auto range = FindSection(lines, section);
    if (!range)
        return std::nullopt;
    // The first key in the section that matches without case wins; its value is cut to
    // kIniValueLimit bytes.
    for (size_t i = range->header + 1; i < range->end; ++i) {
        const auto entry = ParseKeyLine(lines[i]);
        if (entry && web::SameTextIgnoreCase(entry->key, key))
            return std::string(CutValue(entry->value, kIniValueLimit));
    }
    return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    auto value = Find(section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    const auto value = Find(section, key);
    // A key that is present but not a number gives the default, e.g. "abc" gives the default and
    // "0x1F" gives 31.
    return value ? ParseIniInteger(*value, defaultValue) : defaultValue;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    // Any non-zero integer is true ("2" gives true); a non-numeric value keeps defaultValue.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    std::string line = ComposeKeyLine(key, value);
    const auto range = FindSection(lines, section);
    // A missing section is appended at the end of the file, its header followed by the key.
    if (!range) {
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(std::move(line));
        return;
    }
    // insertAt moves past each non-blank line, comments included, so the new key goes after the
    // section's last non-blank line, ahead of any blank lines before the next header.
    size_t insertAt = range->header + 1;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        const auto entry = ParseKeyLine(lines[i]);
        if (entry && web::SameTextIgnoreCase(entry->key, key)) {
            lines[i] = std::move(line);
            return;
        }
        // Blank lines that separate this section from the next one stay after the new key.
        if (!TrimBlanks(lines[i]).empty())
            insertAt = i + 1;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

std::string IniFile::Text() const
{
    std::string text;
    // Every line, the last one too, ends with CRLF, so a file loaded with bare LF endings is saved
    // with CRLF.
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

int ParseIniInteger(std::string_view text, int defaultValue)
{
    text = TrimBlanks(text);
    bool negative = false;
    // At most one sign is taken.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // "0x" counts as a prefix only when more follows. "0x" alone is parsed in base 10, leaving
    // "x", which gives the default; "-0x10" gives -16.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars would accept a second sign; only digits may follow here.
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return defaultValue;
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // Trailing junk such as "12a", or a value too large for unsigned long long, gives the default.
    if (error != std::errc() || end != text.data() + text.size())
        return defaultValue;
    // The negative limit is 2147483648, so "-2147483648" gives INT_MIN while "2147483648" gives
    // the default.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    if (magnitude > static_cast<unsigned long long>(limit))
        return defaultValue;
    const long long value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return static_cast<int>(value);
}

std::string ReadIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view defaultValue)
{
    IniFile file;
    // The load result is ignored: a missing or unreadable file leaves no lines, so the default
    // comes back.
    file.Load(path);
    return file.ReadString(section, key, defaultValue);
}

int ReadIniInteger(const std::string& path, std::string_view section, std::string_view key, int defaultValue)
{
    IniFile file;
    file.Load(path);
    return file.ReadInteger(section, key, defaultValue);
}

bool ReadIniBool(const std::string& path, std::string_view section, std::string_view key, bool defaultValue)
{
    IniFile file;
    file.Load(path);
    return file.ReadBool(section, key, defaultValue);
}

namespace {

template <typename Setter> bool UpdateIniFile(const std::string& path, Setter&& set)
{
    IniFile file;
    // Missing starts from an empty file, so the write creates it; Failed writes nothing.
    if (file.Load(path) == IniFile::LoadResult::Failed)
        return false;
    set(file);
    return file.Save(path);
}

} // namespace

bool WriteIniString(const std::string& path, std::string_view section, std::string_view key, std::string_view value)
{
    // Each call loads, changes one key and saves the whole file.
    return UpdateIniFile(path, [&](IniFile& file) { file.WriteString(section, key, value); });
}

bool WriteIniInteger(const std::string& path, std::string_view section, std::string_view key, int value)
{
    return UpdateIniFile(path, [&](IniFile& file) { file.WriteInteger(section, key, value); });
}

bool WriteIniBool(const std::string& path, std::string_view section, std::string_view key, bool value)
{
    return UpdateIniFile(path, [&](IniFile& file) { file.WriteBool(section, key, value); });
}
