#pragma once
// The parts of a character; their lower-cased names key a template's "definition".
#include <string_view>

namespace qv {

enum class CharacterParts : int {
    Avatar = 0, Head = 1, Hair = 2, Top = 3, Bottom = 4, Shoes = 5, Facialhair = 6, Eyes = 7,
    Accessories = 8, Lips = 9, Makeup = 10, Eyebrows = 11, Gums = 12, Voice = 13,
};

std::string_view CharacterPartName(CharacterParts part);

} // namespace qv
