#pragma once
#include <cstdint>

namespace qv {

// The size of the textures an avatar asks for.
enum class DovinaTextureQuality : std::int32_t { Best = 1, Normal = 2, Fast = 4, VeryFast = 8 };

} // namespace qv
