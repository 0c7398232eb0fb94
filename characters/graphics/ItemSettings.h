#pragma once
// How a pool makes its items: textures with or without an alpha channel.
namespace qv {

enum class ItemSettings : int {
    None = 0,
    TextureWithAlpha = 1,
};

} // namespace qv
