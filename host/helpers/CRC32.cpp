/*
 * Computes CRC-32 values with zlib, either over bytes in memory or over a stream read in blocks
 * with a running value. The path overload opens the file and uses the istream one; the handle
 * overload runs its own loop over Stream. Missing files and empty input both give 0, so a caller
 * who must tell them apart has to check existence first.
 */
#include "host/helpers/CRC32.h"

#include "host/files/IFileHandle.h"

#include <zlib.h>

#include <fstream>

namespace qv {

uint32_t CRC32::CalculateCRC32(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return 0;
    // The nine characters "123456789" give 0xCBF43926, a handy check after any change.
    return static_cast<uint32_t>(crc32_z(0L, bytes.data(), bytes.size()));
}

uint32_t CRC32::CalculateCRC32(std::string_view bytes) {
    return CalculateCRC32(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

uint32_t CRC32::CalculateStreamedCRC32(std::istream& in) {
    uLong crc = crc32(0L, Z_NULL, 0);
    char block[BLOCK_SIZE];
    while (in) {
        in.read(block, sizeof block);
        std::streamsize n = in.gcount();
        // The last, short read marks the stream as failed yet still delivers bytes, so they are
        // added before the loop tests the stream again. 2500 bytes arrive as 1024, 1024 and 452.
        if (n > 0) crc = crc32_z(crc, reinterpret_cast<const Bytef*>(block), static_cast<size_t>(n));
    }
    // Reaching the end also sets the fail state; only bad() singles out a real read error.
    if (in.bad()) throw std::ios_base::failure("CRC32: read error");
    return static_cast<uint32_t>(crc);
}

uint32_t CRC32::CalculateStreamedCRC32(IFileHandle& file) {
    if (!file.Exists()) return 0;
    std::unique_ptr<Stream> stream = file.GetFileStream(FileMode::Open);
    // A handle may report a failed open as null, as NormalFileHandle does; returning 0 here would
    // pass for an empty file.
    if (!stream) throw IOException("CRC32: cannot open " + file.FullName());
    uLong crc = crc32(0L, Z_NULL, 0);
    uint8_t block[BLOCK_SIZE];
    try {
        for (size_t n; (n = stream->Read(std::span<uint8_t>(block))) > 0;) crc = crc32_z(crc, block, n);
    } catch (...) {
        stream->Close();
        throw;
    }
    stream->Close();
    return static_cast<uint32_t>(crc);
}

uint32_t CRC32::CalculateStreamedCRC32(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return 0;
    uint32_t crc = 0;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::ios_base::failure("CRC32: cannot open " + path.string());
        crc = CalculateStreamedCRC32(in); // the stream closes as the exception leaves this scope
    }
    return crc;
}

} // namespace qv
