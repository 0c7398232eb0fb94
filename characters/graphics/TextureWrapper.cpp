/*
 * Creates the texture behind a pooled item, gives it the ID the pools search by, and lets go of it
 * again on destruction.
 */
#include "characters/graphics/TextureWrapper.h"

#include "engine/Scene.h"

namespace qv {

int TextureWrapper::IdOf(const engine::Texture& texture) {
    const std::uintptr_t native = texture.GetNativeTexturePtr();
    if (native != 0) return static_cast<int>(static_cast<std::uint32_t>(native));
    // Without a device every name is 0: the handle's slot keeps the items apart.
    return static_cast<int>(texture.Handle().slot | 0x80000000u);
}

void TextureWrapper::ConstructInstance(int width, int height, ItemSettings settings) {
    const auto format = settings == ItemSettings::TextureWithAlpha ? engine::TextureFormat::ARGB32 : engine::TextureFormat::RGB24;
    TextureItem = std::make_shared<engine::Texture2D>(width, height, format, false);
    TextureItem->SetWrapMode(engine::TextureWrapMode::Clamp);
    TextureItem->SetAnisoLevel(1);
    TextureItem->Apply(false);
    Width = width;
    Height = height;
    // Stored once here and recomputed from the texture on release, so both must come from IdOf.
    ID = IdOf(*TextureItem);
}

void TextureWrapper::Destroy(bool editorMode) {
    // Makes a second call harmless.
    if (!TextureItem) return;
    TextureItem->Apply(false, true);
    engine::Scene* scene = engine::Scene::Current();
    // Without a current scene the reference is dropped at once, even outside editor mode.
    if (!editorMode && scene) scene->ReleaseAtEndOfFrame(std::move(TextureItem));
    TextureItem.reset();
}

} // namespace qv
