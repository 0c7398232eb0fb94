#pragma once
// The kind of a creator item; its lower-cased name without "Type" opens the item's id.
#include <cstdint>

namespace qv {

enum class BundleType : std::int32_t {
    UnknownType = 0,
    SkeletonType = 1,
    ModelType = 2,
    StaticType = 3,
    TextureType = 4,
    VoiceType = 5,
    AnimationType = 6,
};

} // namespace qv
