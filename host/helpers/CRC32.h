#pragma once
// The standard CRC-32 (reflected polynomial 0xEDB88320, initial value and final inversion 0xFFFFFFFF).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <span>
#include <string_view>

namespace qv {

class IFileHandle;

class CRC32 {
public:
    static constexpr size_t BLOCK_SIZE = 1024;

    // 0 for no bytes.
    static uint32_t CalculateCRC32(std::span<const uint8_t> bytes);
    static uint32_t CalculateCRC32(std::string_view bytes);
    // Reads the stream to its end in blocks; a read error throws std::ios_base::failure.
    static uint32_t CalculateStreamedCRC32(std::istream& in);
    // 0 when the file does not exist; a read error throws after the file is closed.
    static uint32_t CalculateStreamedCRC32(IFileHandle& file);
    static uint32_t CalculateStreamedCRC32(const std::filesystem::path& path);
};

} // namespace qv
