// Reading a downloaded page file as raw lines.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace web {

bool FileExists(const std::string& path);
void RemoveFile(const std::string& path);

// The most lines kept of one page. A page of the site has some thousands; a file of hundreds of
// thousands of empty lines would cost 32 bytes a line, so lines beyond this are not loaded.
inline constexpr size_t kMaxPageLines = 200000;

// Loads the file's lines split at CR LF, LF or CR, raw bytes unchanged (NUL bytes included), at
// most maxLines of them. A missing file gives an empty list.
std::vector<std::string> LoadLines(const std::string& path, size_t maxLines = kMaxPageLines);

// The lines a reader scans, in order, without their line ends.
using LineSpan = std::span<const std::string_view>;

// A page held whole, with its lines as views into it: reading a page costs one copy of its bytes
// and one view per line, never a string per line. Move-only; the views stay valid when it moves.
class PageLines
{
  public:
    PageLines() = default;
    // Splits text at CR LF, LF or CR, raw bytes unchanged (NUL bytes included), at most maxLines
    // lines (the text stays whole).
    explicit PageLines(std::string text, size_t maxLines = kMaxPageLines);
    PageLines(PageLines&&) noexcept = default;
    PageLines& operator=(PageLines&&) noexcept = default;
    PageLines(const PageLines&) = delete;
    PageLines& operator=(const PageLines&) = delete;

    const std::vector<std::string_view>& Lines() const { return lines_; }
    operator LineSpan() const { return lines_; }
    // The page's bytes as loaded, line ends included.
    std::string_view Text() const { return text_ ? std::string_view(*text_) : std::string_view(); }
    size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    std::string_view operator[](size_t index) const { return lines_[index]; }

  private:
    std::unique_ptr<std::string> text_; // on the heap, so that moving never moves the bytes
    std::vector<std::string_view> lines_;
};

// Loads the file whole as PageLines (empty when it is missing or cannot be read).
PageLines LoadPageLines(const std::string& path, size_t maxLines = kMaxPageLines);

} // namespace web
