#pragma once
// The chunks of a character data file. CharacterID and FilePath never have a chunk.
#include <array>
#include <cstdint>

namespace qv {

enum class QCDdataParts : std::int32_t {
    Template = 0,
    CombinedGeo = 1,
    DiffuseAtlas = 2,
    NormalAtlas = 3,
    Eyes = 4,
    Gums = 5,
    Accessories = 6,
    FacialHair = 7,
    CharacterID = 8,
    FilePath = 9,
    Head = 10,
};

} // namespace qv
