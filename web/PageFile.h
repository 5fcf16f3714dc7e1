// Reading a downloaded page file as raw lines.
#pragma once

#include <cstddef>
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

} // namespace web
