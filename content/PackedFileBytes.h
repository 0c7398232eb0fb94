#pragma once
// Reads a packed (in-application) content file into memory whole, refusing anything larger than a
// content file can be, so a lying length or an endless stream cannot exhaust memory.
#include "host/files/IFileHandle.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

inline constexpr std::int64_t kMaxPackedContentFileBytes = std::int64_t{512} * 1024 * 1024;

// Null when the file cannot be opened or is larger than kMaxPackedContentFileBytes.
std::shared_ptr<const std::vector<std::uint8_t>> ReadPackedFileBytes(IFileHandle& file);

} // namespace qv
