#pragma once
// A pooled 2D texture: 8-bit ARGB for TextureWithAlpha, else 8-bit RGB; no mipmaps, clamped.
#include "characters/graphics/WrapperBase.h"
#include "engine/Texture.h"

#include <memory>

namespace qv {

class TextureWrapper : public WrapperBase {
public:
    TextureWrapper() = default;
    // Wraps a texture made elsewhere; the other fields stay as they are.
    explicit TextureWrapper(std::shared_ptr<engine::Texture2D> texture) : TextureItem(std::move(texture)) {}

    std::shared_ptr<engine::Texture2D> TextureItem;

    void ConstructInstance(int width, int height, ItemSettings settings) override;
    // Applied without mipmaps and no longer readable, then destroyed: at once in editor mode,
    // else at the end of the frame.
    void Destroy(bool editorMode) override;

    // A texture's identity in the pools: the device's name for it, truncated to 32 bits (the
    // texture's own handle where the device names none).
    static int IdOf(const engine::Texture& texture);
};

} // namespace qv
