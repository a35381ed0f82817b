// Writing a generated file whole, as the asset generators do: a message on standard error
// either way, false when it could not be written.
#pragma once
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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
