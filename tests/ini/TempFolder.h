// A fresh temporary folder per test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer of
        // pattern.
        std::string pattern = (std::filesystem::temp_directory_path() / "lotscope-ini-XXXXXX").string();
        // Throwing here stops the test from running with no folder to work in.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        root = pattern;
    }
    // The error_code overload keeps the destructor from throwing when removal fails.
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    // Copying is deleted so that exactly one object removes the folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path(const std::string& name) const { return (root / name).string(); }

    std::filesystem::path root;
};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    // Truncates, so the file holds exactly these bytes afterwards.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes; a file that cannot be opened reads as empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
