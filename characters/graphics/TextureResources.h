#pragma once
// The shared textures the part shaders are fed.
namespace qv {

enum class TextureResources : int {
    LightRamp = 0,
    IrradienceMap = 1,
};

} // namespace qv
