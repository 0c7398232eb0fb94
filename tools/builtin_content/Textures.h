#pragma once
// The built-in content's textures, drawn by code: the same name gives the same texels.
#include <cstdint>
#include <string>
#include <vector>

namespace qv::tools {

struct Texture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the bottom, 4 bytes a texel
};

// Near-white patterns that the vertex colours tint: woven cloth, skin, wood boards, wallpaper
// stripes, a rug's border and a plain surface with a little grain.
Texture ClothTexture(const std::string& seed);
Texture SkinTexture(const std::string& seed);
Texture WoodTexture(const std::string& seed);
Texture WallpaperTexture(const std::string& seed);
Texture RugTexture(const std::string& seed);
Texture GrainTexture(const std::string& seed);

} // namespace qv::tools
