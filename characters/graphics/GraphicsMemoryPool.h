#pragma once
// The pools of fixed-size textures and colour arrays the creator and the bake take from and hand
// back, so that changing a colour or baking allocates nothing new once the pools are warm. Every
// pool starts empty; main thread only, no locks.
#include "characters/graphics/ColorArrayWrapper.h"
#include "characters/graphics/ColorArrayWrapper32.h"
#include "characters/graphics/ItemPool.h"
#include "characters/graphics/TextureWrapper.h"

#include <memory>

namespace qv {

class GraphicsMemoryPool {
public:
    using TexturePtr = std::shared_ptr<TextureWrapper>;
    using ColorArrayPtr = std::shared_ptr<ColorArrayWrapper>;
    using ColorArray32Ptr = std::shared_ptr<ColorArrayWrapper32>;

    // 256 square (with or without alpha), 512 square (always with alpha), 1024 square without
    // alpha; none for anything else.
    static TexturePtr GetTexture(int width, int height, bool withAlpha);
    // Hands a pooled texture back by its identity; false (and logged) for one no pool holds.
    static bool ReleaseTexture(const engine::Texture* texture);
    // 256, 512 or 1024 square.
    static ColorArrayPtr GetColorArray(int width, int height);
    static void ReleaseColorArray(const ColorArrayPtr& item);
    // 256 or 512 square.
    static ColorArray32Ptr GetColorArray32(int width, int height);
    static void ReleaseColorArray32(const ColorArray32Ptr& item);
    // Empties the medium and large pools and shrinks the small ones; items still held are
    // destroyed with them.
    static void DrainGraphicsPool(bool editorMode);

    static ItemPool<ColorArrayWrapper>& smallColorArrayPool();
    static ItemPool<ColorArrayWrapper32>& smallColorArrayPool32();
    static ItemPool<ColorArrayWrapper>& mediumColorArrayPool();
    static ItemPool<ColorArrayWrapper32>& mediumColorArrayPool32();
    static ItemPool<ColorArrayWrapper>& largeColorArrayPool();
    static ItemPool<TextureWrapper>& smallTexturePool();
    static ItemPool<TextureWrapper>& smallTexturePoolWithAlpha();
    static ItemPool<TextureWrapper>& mediumTexturePoolWithAlpha();
    static ItemPool<TextureWrapper>& largeTexturePool();
};

} // namespace qv
