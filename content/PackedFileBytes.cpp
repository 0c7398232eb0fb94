/*
 * Reads a file block by block into one buffer, checking the size limit against the stated length
 * first and against the bytes received after each block.
 */
#include "content/PackedFileBytes.h"

namespace qv {

std::shared_ptr<const std::vector<std::uint8_t>> ReadPackedFileBytes(IFileHandle& file) {
    if (file.Length() < 0 || file.Length() > kMaxPackedContentFileBytes) return nullptr;
    auto stream = file.GetFileStream(FileMode::Open);
    if (!stream) return nullptr;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    std::vector<std::uint8_t> block(64 * 1024);
    for (;;) {
        const std::size_t n = stream->Read(block);
        if (n == 0) break;
        bytes->insert(bytes->end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
        // Tested after the append, so the buffer exceeds the limit by one block at most.
        if (static_cast<std::int64_t>(bytes->size()) > kMaxPackedContentFileBytes) return nullptr;
    }
    stream->Close();
    return bytes;
}

} // namespace qv
