// Reading a downloaded page file as raw lines.
#pragma once

#include <string>
#include <vector>

namespace web {

bool FileExists(const std::string& path);
void RemoveFile(const std::string& path);

// Loads the file's lines split at CR LF, LF or CR, raw bytes unchanged (NUL bytes included).
// A missing file gives an empty list.
std::vector<std::string> LoadLines(const std::string& path);

} // namespace web
