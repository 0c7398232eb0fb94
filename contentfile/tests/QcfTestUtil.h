/*
 * Turns a byte vector into a loaded QCFFileFormat for the tests, along one of three paths.
 * MakeFormat either hands the bytes over in memory or writes them to a temporary file and opens
 * that file, with the MemStream flag as the difference between the two file modes. Load adds the
 * LoadFile call, so a test that must set something up before reading starts from MakeFormat. The
 * remaining helpers build and patch little-endian byte strings.
 */
#pragma once
// Loads container bytes in each of the reader's three ways.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "contentfile/QCFFileFormat.h"

namespace qv::test {

enum class Mode { Direct, MemStream, FromMemory };

inline std::string ModeName(const ::testing::TestParamInfo<Mode>& info) {
    switch (info.param) {
        case Mode::Direct: return "Direct";
        case Mode::MemStream: return "MemStream";
        case Mode::FromMemory: return "FromMemory";
    }
    return "Unknown";
}

inline std::filesystem::path TempFile(const std::string& name) {
    // The process id in the directory name keeps test programs running side by side from
    // overwriting each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("qcf_tests_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline QCFFileFormat MakeFormat(const std::vector<std::uint8_t>& bytes, Mode mode, const std::string& name = "t.qcf") {
    if (mode == Mode::FromMemory) {
        return QCFFileFormat::FromMemory(std::make_shared<const std::vector<std::uint8_t>>(bytes), name);
    }
    const auto path = TempFile(name);
    WriteFile(path, bytes);
    return QCFFileFormat(path, mode == Mode::MemStream);
}

inline QCFFileFormat Load(const std::vector<std::uint8_t>& bytes, Mode mode,
                          QCFResourceType flags = QCFResourceType::ALL, bool stream = false, bool assembly = false) {
    auto format = MakeFormat(bytes, mode);
    format.LoadFile(flags, stream, assembly);
    return format;
}

inline std::vector<std::uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

inline std::vector<std::uint8_t> Hex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    std::string digits;
    for (char c : hex) {
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    }
    // Digits are taken in pairs after all other characters are dropped, so "12 00" gives two
    // bytes; an odd last digit is ignored.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Lowest byte first: 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Overwrites four bytes in place, so at + 3 must lie inside the vector.
inline void SetU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace qv::test
