#pragma once
// A variation over one descriptor: a texture descriptor hands out its own texture, a gradient
// descriptor bakes its gradient into a pooled ramp texture on every request.
#include "characters/graphics/GraphicsHelp.h"
#include "characters/graphics/GraphicsMemoryPool.h"
#include "characters/items/GradientDescriptor.h"
#include "characters/items/ItemVariation.h"
#include "characters/items/TextureDescriptor.h"
#include "engine/Ref.h"

#include <memory>
#include <type_traits>

namespace qv {

template <class D>
class ItemVariationType : public ItemVariation {
    static_assert(std::is_same_v<D, GradientDescriptor> || std::is_same_v<D, TextureDescriptor>);

public:
    ItemVariationType(std::string variationName, std::shared_ptr<D> descriptor)
        : item(std::move(descriptor)), name(std::move(variationName)) {}
    ~ItemVariationType() override = default;

    const std::string& GetName() const override { return name; }

    engine::Texture2D* GetTexture() override {
        if constexpr (std::is_same_v<D, TextureDescriptor>) {
            tex = item ? item->Item.get() : nullptr;
            isRemovable = false;
        } else {
            if (!item) return nullptr;
            engine::Texture2D* baked = GraphicsHelp::ConvertGradientToTexture(item->Item, 256, 256, 30, 0);
            if (baked) baked->SetName(name);
            tex = baked;
            isRemovable = true;
        }
        return tex.Get();
    }

    const engine::Gradient* GetGradient() const override {
        if constexpr (std::is_same_v<D, GradientDescriptor>) {
            return item ? &item->Item : nullptr;
        } else {
            return nullptr;
        }
    }

    // Only a baked texture goes back to the pool; a descriptor's own texture stays its own.
    void ReleaseTexture() override {
        engine::Texture2D* texture = tex.Get();
        if (texture && isRemovable) GraphicsMemoryPool::ReleaseTexture(texture);
        if (isRemovable) tex = nullptr;
    }

    std::shared_ptr<D> item;
    std::string name;
    engine::Ref<engine::Texture2D> tex;
    bool isRemovable = false;
};

} // namespace qv
