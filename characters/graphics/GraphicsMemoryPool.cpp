/*
 * Picks a static pool by the size asked for and passes the request on, so an item comes back
 * marked in use and stays so until it is released. A size without a pool gives null, which callers
 * have to check for. Textures are returned by the bare texture and looked up by ID, while colour
 * arrays are returned by their wrapper. Draining works on the same pools and does not ask whether
 * an item is held.
 */
#include "characters/graphics/GraphicsMemoryPool.h"

#include "engine/Log.h"

#include <vector>

namespace qv {

// Each pool is a local static, built on the first call to its accessor and kept until the program
// ends. The 0 means no items are made up front, and the one size serves as both width and height.
#define QV_POOL(Kind, name, id, size, setting)                          \
    ItemPool<Kind>& GraphicsMemoryPool::name() {                         \
        static ItemPool<Kind> pool(id, 0, size, size, setting);          \
        return pool;                                                     \
    }
QV_POOL(ColorArrayWrapper, smallColorArrayPool, "gradient pool", 256, ItemSettings::None)
QV_POOL(ColorArrayWrapper32, smallColorArrayPool32, "for small color32 arrays", 256, ItemSettings::None)
QV_POOL(ColorArrayWrapper, mediumColorArrayPool, "not used", 512, ItemSettings::None)
QV_POOL(ColorArrayWrapper32, mediumColorArrayPool32, "for medium color32 arrays", 512, ItemSettings::None)
QV_POOL(ColorArrayWrapper, largeColorArrayPool, "not used", 1024, ItemSettings::None)
QV_POOL(TextureWrapper, smallTexturePool, "small baked textures pool", 256, ItemSettings::None)
QV_POOL(TextureWrapper, smallTexturePoolWithAlpha, "small baked textures with alpha", 256, ItemSettings::TextureWithAlpha)
QV_POOL(TextureWrapper, mediumTexturePoolWithAlpha, "512x512 pool", 512, ItemSettings::TextureWithAlpha)
QV_POOL(TextureWrapper, largeTexturePool, "not used", 1024, ItemSettings::None)
#undef QV_POOL

GraphicsMemoryPool::TexturePtr GraphicsMemoryPool::GetTexture(int width, int height, bool withAlpha) {
    if (width == 256 && height == 256) {
        return withAlpha ? smallTexturePoolWithAlpha().RequestItem() : smallTexturePool().RequestItem();
    }
    if (width == 512 && height == 512) return mediumTexturePoolWithAlpha().RequestItem();
    if (width == 1024 && height == 1024 && !withAlpha) return largeTexturePool().RequestItem();
    return nullptr;
}

bool GraphicsMemoryPool::ReleaseTexture(const engine::Texture* texture) {
    if (!texture) return false;
    // The caller has only the texture, so its ID is worked out again here and must equal the one
    // stored when the wrapper was constructed.
    const int id = TextureWrapper::IdOf(*texture);
    std::vector<ItemPool<TextureWrapper>*> pools;
    if (texture->Width() == 256 && texture->Height() == 256) {
        // The size does not tell whether the texture has alpha, so both small pools are searched.
        pools = {&smallTexturePool(), &smallTexturePoolWithAlpha()};
    } else if (texture->Width() == 512 && texture->Height() == 512) {
        pools = {&mediumTexturePoolWithAlpha()};
    } else if (texture->Width() == 1024 && texture->Height() == 1024) {
        pools = {&largeTexturePool()};
    }
    // For any other size the list is empty, the loop is skipped and the call ends in the log line
    // below.
    for (ItemPool<TextureWrapper>* pool : pools) {
        for (const TexturePtr& item : pool->ItemArray()) {
            if (item->ID == id) {
                // Releasing only clears a flag and leaves the vector alone, so it can be done
                // while iterating over that vector.
                pool->ReleaseItem(item);
                return true;
            }
        }
    }
    engine::Log::Debug("Unable to return texture to pool!");
    return false;
}

GraphicsMemoryPool::ColorArrayPtr GraphicsMemoryPool::GetColorArray(int width, int height) {
    if (width != height) return nullptr;
    if (width == 256) return smallColorArrayPool().RequestItem();
    if (width == 512) return mediumColorArrayPool().RequestItem();
    if (width == 1024) return largeColorArrayPool().RequestItem();
    return nullptr;
}

// Null and non-square items are dropped without a log line, unlike unknown textures.
void GraphicsMemoryPool::ReleaseColorArray(const ColorArrayPtr& item) {
    if (!item || item->Width != item->Height) return;
    if (item->Width == 256) smallColorArrayPool().ReleaseItem(item);
    if (item->Width == 512) mediumColorArrayPool().ReleaseItem(item);
    if (item->Width == 1024) largeColorArrayPool().ReleaseItem(item);
}

GraphicsMemoryPool::ColorArray32Ptr GraphicsMemoryPool::GetColorArray32(int width, int height) {
    if (width != height) return nullptr;
    if (width == 256) return smallColorArrayPool32().RequestItem();
    if (width == 512) return mediumColorArrayPool32().RequestItem();
    return nullptr;
}

void GraphicsMemoryPool::ReleaseColorArray32(const ColorArray32Ptr& item) {
    if (!item || item->Width != item->Height) return;
    if (item->Width == 256) smallColorArrayPool32().ReleaseItem(item);
    if (item->Width == 512) mediumColorArrayPool32().ReleaseItem(item);
}

void GraphicsMemoryPool::DrainGraphicsPool(bool editorMode) {
    mediumColorArrayPool().DestroyItems(editorMode);
    mediumColorArrayPool32().DestroyItems(editorMode);
    largeColorArrayPool().DestroyItems(editorMode);
    mediumTexturePoolWithAlpha().DestroyItems(editorMode);
    largeTexturePool().DestroyItems(editorMode);
    // The items kept are those at the front, which RequestItem also tries first. With six small
    // textures, indices 0 to 4 stay and index 5 is destroyed.
    smallColorArrayPool().ShrinkPool(3, editorMode);
    smallColorArrayPool32().ShrinkPool(3, editorMode);
    smallTexturePool().ShrinkPool(5, editorMode);
    smallTexturePoolWithAlpha().ShrinkPool(2, editorMode);
}

} // namespace qv
