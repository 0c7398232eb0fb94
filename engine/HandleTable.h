#pragma once
// Slots with generations behind engine::Ref. A slot is taken when an object or component is made
// and given back (its generation bumped) when its memory goes, so an old id resolves to nothing
// instead of to freed memory.
#include <cstdint>

namespace engine {

struct HandleId {
    std::uint32_t slot = 0; // 0: no object
    std::uint32_t generation = 0;
};

class HandleTable {
public:
    static HandleId Acquire(void* target);
    static void Release(HandleId id);
    // The target while its slot still holds this generation, else nullptr.
    static void* Resolve(HandleId id);
    static std::uint32_t LiveCount();
};

} // namespace engine
