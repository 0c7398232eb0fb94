/*
 * Looks up a part's name by its enum value in a table kept in enum order; a value outside it gives
 * an empty name.
 */
#include "characters/data/CharacterParts.h"

#include <array>

namespace qv {

std::string_view CharacterPartName(CharacterParts part) {
    static constexpr std::array<std::string_view, 14> kNames = {
        "Avatar", "Head", "Hair", "Top", "Bottom", "Shoes", "Facialhair", "Eyes",
        "Accessories", "Lips", "Makeup", "Eyebrows", "Gums", "Voice"};
    const auto i = static_cast<std::size_t>(part);
    return i < kNames.size() ? kNames[i] : std::string_view();
}

} // namespace qv
