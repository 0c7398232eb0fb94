#pragma once
// Offsets of the blocks of a container. Read and kept; loading does not need it.
#include <cstdint>
#include <vector>

#include "contentfile/DataBlockBase.h"

namespace qv {

struct IndexElement {
    std::uint32_t elementType = 0;  // dictionary key of the block
    std::int32_t byteOffset = 0;    // absolute offset of the block's chunk
    bool operator==(const IndexElement&) const = default;
};

class IndexBlock : public DataBlockBase {
public:
    static constexpr std::uint32_t BYTES_PER_ELEMENT = 8;

    const std::vector<IndexElement>& IndexElements() const { return indexElements_; }
    void AddElement(IndexElement element) {
        indexElements_.push_back(element);
        ++objectCount_;
    }

private:
    std::vector<IndexElement> indexElements_;
};

} // namespace qv
