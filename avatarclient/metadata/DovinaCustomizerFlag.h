/*
 * Numbers the customizer kinds that the editable property flags are assigned to.
 */
#pragma once
#include <cstdint>

namespace qv {

enum class DovinaCustomizerFlag : std::int32_t {
    None = 0,
    Headwear = 1,
    Makeup = 2,
    MakeupWithChunk = 3,
    Clothes = 4,
    EyeLens = 5,
    MakeupSet = 6,
    BaseModel = 7,
};

} // namespace qv
