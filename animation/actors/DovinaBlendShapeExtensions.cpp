#include "animation/actors/DovinaBlendShapeExtensions.h"

#include <utility>

namespace qv {

std::string DovinaBlendShapeExtensions::ToBlendshapeName(DovinaBlendShapes blendShape) {
    using B = DovinaBlendShapes;
    static const std::pair<B, const char*> names[] = {
        {B::EyeBlinkLeft, "EyeBlinkLeft"},       {B::EyeBlinkRight, "EyeBlinkRight"},
        {B::EyeSquintLeft, "EyeSquintLeft"},     {B::EyeSquintRight, "EyeSquintRight"},
        {B::JawOpen, "JawOpen"},                 {B::MouthDimpleLeft, "MouthDimpleLeft"},
        {B::MouthDimpleRight, "MouthDimpleRight"}, {B::MouthFrownLeft, "MouthFrownLeft"},
        {B::MouthFrownRight, "MouthFrownRight"}, {B::MouthFunnel, "MouthFunnel"},
        {B::MouthLowerDownLeft, "MouthLowerDownLeft"}, {B::MouthLowerDownRight, "MouthLowerDownRight"},
        {B::MouthSmileLeft, "MouthSmileLeft"},   {B::MouthSmileRight, "MouthSmileRight"},
        {B::MouthUpperUpLeft, "MouthUpperUpLeft"}, {B::MouthUpperUpRight, "MouthUpperUpRight"},
        {B::NoseSneerLeft, "NoseSneerLeft"},     {B::NoseSneerRight, "NoseSneerRight"},
        {B::EyebrowInside, "EyebrowInside"},     {B::BrowUpAL, "BrowUpAL"},
        {B::BrowUpAR, "BrowUpAR"},               {B::BrowDownAL, "BrowDownAL"},
        {B::BrowDownAR, "BrowDownAR"},           {B::BrowUpBL, "BrowUpBL"},
        {B::BrowUpBR, "BrowUpBR"},               {B::BrowDownBL, "BrowDownBL"},
        {B::BrowDownBR, "BrowDownBR"},           {B::LipLowerUpL, "LipLowerUpL"},
        {B::LipLowerUpR, "LipLowerUpR"},
    };
    for (const auto& [value, name] : names) {
        if (value != blendShape) continue;
        std::string text = name;
        if (text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
        return text;
    }
    return {};
}

} // namespace qv
