#pragma once
#include <cstdint>

namespace qv {

// A parsed block of a container: a resource block, the node block or the index block.
class DataBlockBase {
public:
    static constexpr std::uint32_t ChunkByteLength = 4;
    static constexpr std::uint32_t SimpleByteLength = 1;
    static constexpr std::uint32_t BlockTypeLength = 4;
    static constexpr std::uint32_t ResourceTypeLength = 4;
    static constexpr std::uint32_t ObjectCountLength = 4;

    virtual ~DataBlockBase() = default;
    std::int32_t GetObjectCount() const { return objectCount_; }

protected:
    std::int32_t objectCount_ = 0;
};

} // namespace qv
