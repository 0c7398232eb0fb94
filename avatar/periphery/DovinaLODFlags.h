#pragma once
// The reductions a level of detail asks of an avatar: its swing bones stand still, its expression
// evaluator and face shapes rest, its combined body skins with one bone.
#include <cstdint>

namespace qv {

enum class DovinaLODFlags : std::int32_t {
    None = 0,
    DisableSwingBone = 1,
    DisableBlendShapes = 2,
    LightweightSkinning = 4,
    All = 7,
};

constexpr DovinaLODFlags operator|(DovinaLODFlags a, DovinaLODFlags b) {
    return static_cast<DovinaLODFlags>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr DovinaLODFlags operator&(DovinaLODFlags a, DovinaLODFlags b) {
    return static_cast<DovinaLODFlags>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}
constexpr bool HasFlag(DovinaLODFlags flags, DovinaLODFlags flag) { return (flags & flag) == flag && flag != DovinaLODFlags::None; }

} // namespace qv
