#include "contentfile/AnimationClipUtils.h"

#include <stdexcept>
#include <string>

namespace qv {

std::optional<std::string_view> AnimationClipUtils::FindAnimationClipChannelName(std::int32_t channelId) {
    if (channelId < 1 || channelId > static_cast<std::int32_t>(AnimationClipChannelNames.size())) return std::nullopt;
    return AnimationClipChannelNames[static_cast<std::size_t>(channelId - 1)];
}

std::string_view AnimationClipUtils::GetAnimationClipChannelName(std::int32_t channelId) {
    if (auto name = FindAnimationClipChannelName(channelId)) return *name;
    throw std::out_of_range("animation channel id " + std::to_string(channelId) + " is not one of 1 to 10");
}

std::int32_t AnimationClipUtils::GetAnimationClipChannelName(std::string_view propertyName) {
    for (std::size_t i = 0; i < AnimationClipChannelNames.size(); ++i) {
        if (AnimationClipChannelNames[i] == propertyName) return static_cast<std::int32_t>(i + 1);
    }
    return static_cast<std::int32_t>(SerializedAnimationChannelName::TranslateX);
}

} // namespace qv
