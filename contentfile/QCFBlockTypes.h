/*
 * Numbers the block kinds that a chunk's blockType field can select.
 */
#pragma once
#include <cstdint>

namespace qv {

enum class QCFBlockTypes : std::int32_t {
    RESOURCEBLOCK = 0,
    INDEXBLOCK = 1,
    NODEBLOCK = 2,
};

} // namespace qv
