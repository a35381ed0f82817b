// Reading and writing a file whole, as the tools and benchmarks do.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Reads the file at path into bytes; false, with a message on standard error, when it cannot be
// opened or read (a folder cannot). An empty file reads as no bytes.
inline bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, const char* program)
{
    bytes.clear();
    std::error_code error;
    std::ifstream in(path, std::ios::binary);
    if (in && !std::filesystem::is_directory(path, error)) {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.bad())
            return true;
    }
    bytes.clear();
    std::fprintf(stderr, "%s: cannot read %s\n", program, path.c_str());
    return false;
}

// Writes bytes as the file at path: a message on standard error either way, false when it could
// not be written (or there was nothing to write).
inline bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, const char* program)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (bytes.empty() || !out) {
        std::fprintf(stderr, "%s: cannot write %s\n", program, path.c_str());
        return false;
    }
    std::fprintf(stderr, "wrote %s (%zu bytes)\n", path.c_str(), bytes.size());
    return true;
}
