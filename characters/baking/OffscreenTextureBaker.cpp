/*
 * Draws part meshes one by one into a temporary target, reads the pixels back and copies them into
 * a slot of one atlas texture. Initialize has to come first, as it registers the shaders, stores
 * the items and makes the camera that RenderItem uses. The atlas is then filled either by a
 * routine spread over frames or by BakeExtraTextureAtlas in a single call; both go through
 * RenderItem for items marked isBaked. RenderItem changes shared state (layer, material, active
 * target) and sets it again before it returns, so that items do not mix.
 */
#include "characters/baking/OffscreenTextureBaker.h"

#include "characters/baking/BakeShader.h"
#include "characters/baking/TextureBakingUtilities.h"
#include "characters/graphics/GraphicsMemoryPool.h"
#include "engine/Camera.h"
#include "engine/LayerMask.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Texture.h"

namespace qv {
namespace {

// A pooled texture of the slot's size with alpha, or a new one where the pools serve none.
std::shared_ptr<engine::Texture2D> SlotTexture(int w, int h) {
    if (GraphicsMemoryPool::TexturePtr pooled = GraphicsMemoryPool::GetTexture(w, h, true)) return pooled->TextureItem;
    return std::make_shared<engine::Texture2D>(w, h, engine::TextureFormat::ARGB32, false);
}

} // namespace

// May be called again on the same object: an existing camera is reused and the item list replaced.
void OffscreenTextureBaker::Initialize(std::vector<TextureItem> items, int width, int height) {
    BakeShader::Register();
    bakeToWidth = width;
    bakeToHeight = height;
    bakeNormal = false;
    normalTextureWidth = width / 2;
    normalTextureHeight = height / 2;
    textureItems = std::move(items);
    engine::Camera* cam = GetObject().GetComponent<engine::Camera>();
    if (!cam) cam = GetObject().AddComponent<engine::Camera>();
    cam->SetOrthographic(true);
    cam->SetDepth(-1);
    // Cleared to alpha 0 while the bake shader writes alpha 1, so the alpha read back tells
    // covered pixels from empty ones.
    cam->SetBackgroundColor({0, 0, 0, 0});
    cam->SetClearFlags(engine::CameraClearFlags::SolidColor);
    // Only rendered by hand, into each part's target.
    cam->SetEnabled(false);
    GetObject().GetTransform().SetPosition({0, 0, 10});
    GetObject().GetTransform().SetEulerAngles({0, 180, 0});
    renderCam = cam;
    yFlip = 1.0f;
}

std::shared_ptr<engine::Texture2D> OffscreenTextureBaker::NewAtlas() const {
    auto atlas = std::make_shared<engine::Texture2D>(bakeToWidth, bakeToHeight, engine::TextureFormat::RGBA32, false);
    atlas->SetFilterMode(engine::FilterMode::Bilinear);
    atlas->SetAnisoLevel(1);
    return atlas;
}

void OffscreenTextureBaker::BakeDiffuseAtlas(AtlasDone done) {
    if (textureItems.empty()) {
        if (done) done(nullptr);
        return;
    }
    // The callback moves into the routine, which calls it once after the last item.
    StartRoutine(DiffuseRoutine(this, std::move(done)));
}

void OffscreenTextureBaker::BakeNormalAtlas(AtlasDone done) {
    // bakeNormal is never set: the normal atlas is not made.
    if (done) done(nullptr);
}

// A static coroutine: self and done are parameters, so both are kept in its frame across the
// waits. Self is a plain pointer, and the component must live until the routine ends.
engine::Routine OffscreenTextureBaker::DiffuseRoutine(OffscreenTextureBaker* self, AtlasDone done) {
    std::shared_ptr<engine::Texture2D> atlas = self->NewAtlas();
    for (std::size_t i = 0; i < self->textureItems.size(); ++i) {
        // Skipped before the waits, so unmarked items cost no frame.
        if (!self->textureItems[i].isBaked) continue;
        co_await engine::EndOfFrame{};
        self->RenderItem(i, *atlas);
        co_await engine::NextFrame{};
    }
    if (done) done(atlas);
}

std::shared_ptr<engine::Texture2D> OffscreenTextureBaker::BakeExtraTextureAtlas() {
    if (textureItems.empty()) return nullptr;
    std::shared_ptr<engine::Texture2D> atlas = NewAtlas();
    for (std::size_t i = 0; i < textureItems.size(); ++i) {
        if (textureItems[i].isBaked) RenderItem(i, *atlas);
    }
    return atlas;
}

// Items lacking a rect or material are passed over, leaving their slot of the atlas unwritten. A
// null object is tolerated: only the layer changes are skipped.
void OffscreenTextureBaker::RenderItem(std::size_t index, engine::Texture2D& atlas) {
    TextureItem& item = textureItems[index];
    engine::Camera* cam = renderCam.Get();
    engine::Object* object = item.ParentGO.Get();
    if (!cam || !item.rect || !item.material) return;
    const TextureBakingUtilities::Slot slot = TextureBakingUtilities::SlotOf(*item.rect, bakeToWidth, bakeToHeight);
    // A region can shrink to less than a pixel in a small atlas, and a target of that size cannot
    // be made.
    if (slot.width < 1 || slot.height < 1) return;
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    // The camera draws this layer alone, which singles the item out from the rest of the scene. It
    // has to leave the layer again below, or it would also be drawn into the next item's slot.
    if (object) object->SetLayer(engine::LayerMask::TransparentFXLayer);
    cam->SetCullingMask(1 << engine::LayerMask::TransparentFXLayer);
    item.material->SetFloat("_ScreenMode", 1.0f);
    item.material->SetFloat("_YFlip", yFlip);
    // Two divided by the width is one pixel in clip space, which runs from -1 to 1: a slot 256
    // wide gives 0.0078125.
    item.material->SetFloat("_PixelCorrection", 1.0f / static_cast<float>(slot.width) * 2.0f);

    std::shared_ptr<engine::Texture2D> read = SlotTexture(slot.width, slot.height);
    engine::RenderTexture* target = engine::RenderTexture::GetTemporary(slot.width, slot.height, 0, engine::RenderTextureFormat::ARGB32);
    cam->SetTargetTexture(target);
    engine::RenderTexture::SetActive(target);
    cam->Render();
    // ReadPixels takes from the active target, so it is set again in case rendering changed it.
    engine::RenderTexture::SetActive(target);
    read->ReadPixels(engine::Rect(0, 0, static_cast<float>(slot.width), static_cast<float>(slot.height)), 0, 0, false);

    // Eyes and gums have the same colour in PositionAtlas and so the same region. The gums texture
    // is therefore merged into the eyes image before it is written; the first gums item that uses
    // a texture is taken.
    if (item.part == CharacterParts::Eyes) {
        for (TextureItem& other : textureItems) {
            if (other.part != CharacterParts::Gums || !other.UseTexture) continue;
            read = TextureBakingUtilities::CombineTextureAlphaMask(read, other.diffuseMap);
            break;
        }
    }
    // Sized by the texture and not the slot, since the merge above may have put another texture in
    // its place.
    atlas.SetPixels(slot.x, slot.y, read->Width(), read->Height(), read->GetPixels());

    item.material->SetFloat("_ScreenMode", 0.0f);
    if (object) object->SetLayer(engine::LayerMask::DefaultLayer);
    // The camera lets go of the target before it returns to the temporary pool.
    cam->SetTargetTexture(nullptr);
    engine::RenderTexture::ReleaseTemporary(target);
    GraphicsMemoryPool::ReleaseTexture(read.get());
    engine::RenderTexture::SetActive(previous);
}

// Items are finished while the component still exists. In editor mode the object is gone on
// return, so nothing may use this component after the call.
void OffscreenTextureBaker::Destroy(bool editorMode) {
    for (TextureItem& item : textureItems) item.Destroy();
    if (editorMode) GetScene().DestroyImmediate(&GetObject());
    else GetScene().Destroy(&GetObject());
}

// Nine bytes give two colours and the ninth is dropped; a byte of 51 becomes 0.2.
std::vector<engine::Color> OffscreenTextureBaker::ConvertToPixels(std::span<const std::uint8_t> textureBytes) {
    std::vector<engine::Color> out(textureBytes.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = {textureBytes[i * 4] / 255.0f, textureBytes[i * 4 + 1] / 255.0f, textureBytes[i * 4 + 2] / 255.0f,
                  textureBytes[i * 4 + 3] / 255.0f};
    }
    return out;
}

} // namespace qv
