#pragma once
// Whole files read and written by the file tests, bypassing the handles under test.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qv::test {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

} // namespace qv::test
