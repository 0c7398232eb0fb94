#pragma once
// The transform property that each serialized clip channel drives.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

enum class SerializedAnimationChannelName : std::int32_t {
    TranslateX = 1, TranslateY = 2, TranslateZ = 3,
    RotateX = 4, RotateY = 5, RotateZ = 6, RotateW = 7,
    ScaleX = 8, ScaleY = 9, ScaleZ = 10,
};

class AnimationClipUtils {
public:
    static constexpr std::array<std::string_view, 10> AnimationClipChannelNames = {
        "m_LocalPosition.x", "m_LocalPosition.y", "m_LocalPosition.z", "m_LocalRotation.x", "m_LocalRotation.y",
        "m_LocalRotation.z", "m_LocalRotation.w", "m_LocalScale.x",    "m_LocalScale.y",    "m_LocalScale.z",
    };

    // Throws std::out_of_range for an id outside 1 to 10.
    static std::string_view GetAnimationClipChannelName(std::int32_t channelId);
    // None for an id outside 1 to 10.
    static std::optional<std::string_view> FindAnimationClipChannelName(std::int32_t channelId);
    // The id of the first entry with that property name; TranslateX (1) when there is none.
    static std::int32_t GetAnimationClipChannelName(std::string_view propertyName);
};

} // namespace qv
