/*
 * Sorts properties into broader groups and gives each group's name as text with static lifetime,
 * so the returned view can be kept.
 */
#pragma once
#include <cstdint>
#include <string_view>

namespace qv {

enum class DovinaPropertyGroupFlag : std::int32_t { None = 0, Clothes = 1, Accessory = 2, Makeup = 3, Room = 4, BaseModel = 5 };

constexpr std::string_view DovinaPropertyGroupFlagName(DovinaPropertyGroupFlag group) {
    switch (group) {
    case DovinaPropertyGroupFlag::None: return "None";
    case DovinaPropertyGroupFlag::Clothes: return "Clothes";
    case DovinaPropertyGroupFlag::Accessory: return "Accessory";
    case DovinaPropertyGroupFlag::Makeup: return "Makeup";
    case DovinaPropertyGroupFlag::Room: return "Room";
    case DovinaPropertyGroupFlag::BaseModel: return "BaseModel";
    }
    // Reached only by a number cast to the enum outside 0 to 5; 9, for example, gives an empty
    // name.
    return {};
}

} // namespace qv
