/*
 * Mixes skin, wrinkle, makeup and face layers into one render texture, and draws hidden body
 * triangles into a separate mask; the body material shows both. UpdateTexture paints the layers in
 * a fixed order. For each layer, the DrawMeshNow that takes a flag asks GetTexture for the image,
 * places it with PlaceRect where needed, and hands it to the DrawMeshNow that takes a texture,
 * which does the blending. The dependencies table remembers the asset last seen for each flag, so
 * a replaced one can be disposed. The placement quad and mask buffers are static and rewritten on
 * use, so customizers must draw one at a time.
 */
#include "avatar/textures/DovinaTextureCustomizer.h"

#include "avatar/textures/DovinaBodyMaskShader.h"
#include "avatar/textures/DovinaMakeupSet.h"
#include "avatar/textures/DovinaTextureMixerShader.h"
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "avatarclient/requests/DovinaTextureWithChunk.h"
#include "engine/Graphics.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Shader.h"
#include "engine/Texture.h"

#include <algorithm>
#include <utility>

namespace qv {

using Flag = DovinaPropertyFlag;
using Mode = DovinaTextureCustomizer::BlendModes;

const engine::Rect DovinaTextureCustomizer::FillRect{0.0f, 0.0f, 1.0f, 1.0f};

namespace {

// Created by the first constructor and then used by every customizer. PlaceRect rewrites its
// vertices just before a draw, so no position may be expected to last from one layer to the next.
std::shared_ptr<engine::Mesh>& SharedSkinWithRectMesh() {
    static std::shared_ptr<engine::Mesh> mesh;
    return mesh;
}

// The body mask's shared mesh and buffers: grown to the largest pass, never capped.
struct SharedMask {
    std::unique_ptr<engine::Mesh> mesh;
    std::vector<engine::Vector3> vertices;
    std::vector<std::uint32_t> triangles;
    std::unique_ptr<engine::Material> material;
};

SharedMask& Mask() {
    static SharedMask mask;
    return mask;
}

// mesh is an index into the meshes array of UpdateTexture, so the two must change together. mode
// is a default that an image's own chunk replaces.
struct Layer {
    Flag flag;
    int mesh;  // 0 skin, 1 eyebrow, 2 lips, 3 eye makeup
    Mode mode;
};

// Table order is paint order: a later layer goes over the earlier ones, so EyeLiner lands on top
// of EyeShadow. Reordering rows changes the picture.
constexpr Layer kLayers[] = {
    {Flag::WrinkleForehead, 0, Mode::Multiply}, {Flag::WrinkleMouth, 0, Mode::Multiply}, {Flag::WrinkleEye, 0, Mode::Multiply},
    {Flag::WrinkleMongo, 3, Mode::Multiply},    {Flag::DoubleEyelidBottom, 3, Mode::None}, {Flag::Blusher, 0, Mode::Multiply},
    {Flag::Eyebrow, 1, Mode::None},             {Flag::EyeShadow, 3, Mode::None},       {Flag::EyeLiner, 3, Mode::None},
    {Flag::DoubleEyelid, 3, Mode::None},        {Flag::Lips, 2, Mode::None},            {Flag::FaceHair, 0, Mode::None},
    {Flag::Point, 0, Mode::None},               {Flag::Freckles, 0, Mode::None},        {Flag::MakeupSet, 0, Mode::None},
    {Flag::FaceContouring, 0, Mode::None},      {Flag::FacePainting, 0, Mode::None},
};

bool IsTextureAsset(const DovinaRequestResult& result) {
    return result.GetTextureWithChunk() || (result.EngineAsset() && result.GetTexture());
}

// Compares which object is held, not its content: two assets decoded separately from the same
// bytes differ. Any kind other than the two tested counts as different.
bool SameAsset(const DovinaRequestResult::Asset& a, const DovinaRequestResult::Asset& b) {
    if (a.index() != b.index()) return false;
    if (const auto* pa = std::get_if<std::shared_ptr<IDovinaDisposableAsset>>(&a)) {
        return *pa == std::get<std::shared_ptr<IDovinaDisposableAsset>>(b);
    }
    if (const auto* ea = std::get_if<DovinaEngineAsset>(&a)) {
        const auto& eb = std::get<DovinaEngineAsset>(b);
        return ea->texture.Get() == eb.texture.Get() && ea->object.Get() == eb.object.Get();
    }
    return false;
}

} // namespace

// A quality outside the enum gets the same result as Best. RGB565 takes two bytes a texel, so the
// 1024 texture of Normal needs 2 MiB; it is used only if the caller says it can be filtered.
DovinaTextureCustomizer::TextureDescription DovinaTextureCustomizer::MixedTextureDescription(std::int32_t quality, bool canFilter565) {
    const auto lowFormat = canFilter565 ? engine::RenderTextureFormat::RGB565 : engine::RenderTextureFormat::Default;
    switch (static_cast<DovinaTextureQuality>(quality)) {
    case DovinaTextureQuality::Best: return {2048, engine::RenderTextureFormat::Default};
    case DovinaTextureQuality::Normal: return {1024, lowFormat};
    case DovinaTextureQuality::Fast: return {512, lowFormat};
    case DovinaTextureQuality::VeryFast: return {256, lowFormat};
    default: return {2048, engine::RenderTextureFormat::Default};
    }
}

// Every quality but VeryFast, unknown values included, gets 256. With the one-byte R8 format that
// is 64 KiB, against 16 KiB for 128.
int DovinaTextureCustomizer::BodyMaskSize(std::int32_t quality) {
    return static_cast<DovinaTextureQuality>(quality) == DovinaTextureQuality::VeryFast ? 128 : 256;
}

// The corners run bottom left, bottom right, top left, top right, and both triangles wind the same
// way. PlaceRect replaces the vertices of a copy of this quad and relies on that order, since the
// texture coordinates and triangles stay.
std::shared_ptr<engine::Mesh> DovinaTextureCustomizer::MakeSkinQuad() {
    auto quad = std::make_shared<engine::Mesh>("skin_uv");
    quad->SetVertices({{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}});
    quad->SetUv({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    quad->SetTriangles({0, 2, 1, 1, 2, 3});
    quad->RecalculateBounds();
    return quad;
}

// Stays 0 until the first UpdateBodyMaskTexture creates the mesh; afterwards it tells the size of
// the last mask built by any customizer.
std::size_t DovinaTextureCustomizer::SharedMaskVertexCount() {
    return Mask().mesh ? Mask().mesh->Vertices().size() : 0;
}

DovinaTextureCustomizer::DovinaTextureCustomizer(Setup setup) : metadata_(setup.metadata), bodyMaterial_(setup.bodyMaterial) {
    const std::string shaderName = setup.mixerShaderName.empty() ? DovinaTextureMixerShader::NAME : setup.mixerShaderName;
    material_ = std::make_unique<engine::Material>(DovinaTextureMixerShader::Register(shaderName.c_str()));
    material_->SetMainColor(engine::Color::White());
    skinMesh_ = MakeSkinQuad();
    // A region without a mesh of its own falls back to the skin quad. The draw methods compare
    // against that pointer, so such a region is then treated as a whole-texture layer. Meshes from
    // the setup are kept as plain pointers and must outlive this object.
    eyebrowMesh_ = setup.eyebrowMesh ? setup.eyebrowMesh : skinMesh_.get();
    lipsMesh_ = setup.lipsMesh ? setup.lipsMesh : skinMesh_.get();
    eyeMakeupMesh_ = setup.eyeMakeupMesh ? setup.eyeMakeupMesh : skinMesh_.get();
    // A copy, because PlaceRect moves the vertices; sharing skinMesh_ itself would shift every
    // full-size layer drawn after it.
    if (!SharedSkinWithRectMesh()) SharedSkinWithRectMesh() = std::make_shared<engine::Mesh>(*skinMesh_);

    const auto description = MixedTextureDescription(
        setup.textureQuality, engine::Graphics::SupportsFilteredRenderTexture(engine::RenderTextureFormat::RGB565));
    mixedTexture_ = std::make_unique<engine::RenderTexture>(description.size, description.size, 0, description.format);
    mixedTexture_->SetName("Texture Mixer");
    if (setup.useBodyMask) {
        const int size = BodyMaskSize(setup.textureQuality);
        bodyMask_ = std::make_unique<engine::RenderTexture>(size, size, 0, engine::RenderTextureFormat::R8);
        bodyMask_->SetName("Body Mask");
        bodyMask_->SetWrapMode(engine::TextureWrapMode::Clamp);
        bodyMask_->SetFilterMode(engine::FilterMode::Bilinear);
    }
    // The material is given plain pointers to textures owned here, which is why Dispose has to
    // detach them again.
    if (engine::Material* body = bodyMaterial_) {
        body->SetMainTexture(mixedTexture_.get());
        if (bodyMask_) body->SetTexture("_MaskTex", bodyMask_.get());
    }
}

DovinaTextureCustomizer::~DovinaTextureCustomizer() { Dispose(); }

void DovinaTextureCustomizer::UpdateTextureIfDirty() {
    if (isDirty) UpdateTexture();
}

void DovinaTextureCustomizer::UpdateTexture() {
    // Cleared before the drawing, so a change flagged while the layers are drawn stays pending for
    // the next UpdateTextureIfDirty.
    isDirty = false;
    if (!mixedTexture_ || !material_) return;
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    engine::RenderTexture::SetActive(mixedTexture_.get());
    const engine::Color skin = metadata_ ? metadata_->GetColor(Flag::Skin) : engine::Color::White();
    // The skin colour is the ground of the mix; the skin texture is then blended over it with
    // Multiply, and the detail texture goes on top without a blend mode.
    engine::Graphics::ClearRenderTarget(false, true, skin);
    if (engine::Material* body = bodyMaterial_) {
        DrawMeshNow(body->GetTexture("_SkinTex"), engine::Color::White(), skinMesh_.get(), Mode::Multiply, 1.0f);
        DrawMeshNow(body->GetTexture("_DetailTex"), engine::Color::White(), skinMesh_.get(), Mode::None, 1.0f);
    }
    // The order must match the numbers in Layer::mesh: 0 skin, 1 eyebrow, 2 lips, 3 eye makeup.
    const engine::Mesh* meshes[] = {skinMesh_.get(), eyebrowMesh_, lipsMesh_, eyeMakeupMesh_};
    for (const Layer& layer : kLayers) DrawMeshNow(layer.flag, nullptr, meshes[layer.mesh], layer.mode, 1.0f);
    engine::RenderTexture::SetActive(previous);
}

// Picks the image for a flag and brings the flag's entry in dependencies up to date. rect, color
// and mode come in holding the caller's defaults and are changed only where the chosen source
// overrides them. The returned texture is not handed over to the caller.
engine::Texture* DovinaTextureCustomizer::GetTexture(Flag flag, engine::Texture* defaultTexture, engine::Rect& rect,
                                                     engine::Color& color, Mode& mode) {
    if (!metadata_) return defaultTexture;
    DovinaAssetRequest::Result result = metadata_->GetAssetResult(flag);
    // A result that holds no texture is treated as no result, so it never enters dependencies.
    if (result && !IsTextureAsset(*result)) result.reset();

    auto& item = dependencies[flag];
    if (item) {
        if (result) {
            if (item->Asset != result) {
                // Two different results can wrap the same asset. Disposing the old one then would
                // take away the texture the new one is about to draw, so only a truly different
                // asset is disposed.
                if (item->Asset && !SameAsset(item->Asset->asset, result->asset)) item->Dispose();
                item->Asset = result;
            }
        } else {
            item->Dispose();
            item.reset();
        }
    } else if (result) {
        item.emplace(result);
    }

    const DovinaRequestResult* source = result.get();
    // A makeup set's image wins over the flag's own asset and is drawn with white instead of the
    // flag's colour. The own asset stays in dependencies meanwhile, so it shows again once the set
    // is gone.
    if (auto set = metadata_->GetAssetResult(Flag::MakeupSet)) {
        if (const auto* held = std::get_if<std::shared_ptr<IDovinaDisposableAsset>>(&set->asset)) {
            if (const auto* makeup = dynamic_cast<const DovinaMakeupSet*>(held->get())) {
                if (auto entry = makeup->GetRequestResult(flag)) {
                    source = entry.get();
                    color = engine::Color::White();
                }
            }
        }
    }
    if (!source) return defaultTexture;
    // A chunked image brings its own place and blend mode; a plain engine texture keeps the
    // caller's.
    if (const auto* chunked = source->GetTextureWithChunk()) {
        rect = chunked->rect();
        mode = static_cast<Mode>(chunked->blendMode());
        return chunked->texture();
    }
    if (source->EngineAsset() && source->GetTexture()) return source->GetTexture();
    return defaultTexture;
}

void DovinaTextureCustomizer::PlaceRect(const engine::Rect& rect) {
    engine::Mesh& quad = *SharedSkinWithRectMesh();
    const float xMin = rect.XMin(), xMax = rect.XMax(), yMin = rect.YMin(), yMax = rect.YMax();
    quad.SetVertices({{2 * xMin - 1, 2 * (1 - yMax) - 1, 0},
                      {2 * xMax - 1, 2 * (1 - yMax) - 1, 0},
                      {2 * xMin - 1, 2 * (1 - yMin) - 1, 0},
                      {2 * xMax - 1, 2 * (1 - yMin) - 1, 0}});
}

void DovinaTextureCustomizer::DrawMeshNow(Flag flag, engine::Texture* defaultTexture, const engine::Mesh* mesh, Mode defaultMode,
                                          float alpha) {
    engine::Rect rect = FillRect;
    engine::Color color = metadata_ ? metadata_->GetColor(flag) : engine::Color::White();
    Mode mode = defaultMode;
    engine::Texture* texture = GetTexture(flag, defaultTexture, rect, color, mode);
    if (!texture || !mesh) return;

    engine::Vector3 translate{0, 0, 0}, scale{1, 1, 1};
    bool enabled = false;
    if (metadata_) {
        enabled = metadata_->GetEnableTransform(flag);
        translate = metadata_->GetTranslate(flag);
        scale = metadata_->GetScale(flag);
    }
    const bool identity = translate == engine::Vector3{0, 0, 0} && scale == engine::Vector3{1, 1, 1};
    const bool fill = rect.x == FillRect.x && rect.y == FillRect.y && rect.width == FillRect.width && rect.height == FillRect.height;
    // A full-size image with no effective transform needs no placing and goes straight onto the
    // layer's mesh.
    if (fill && (!enabled || identity)) {
        DrawMeshNow(texture, color, mesh, mode, alpha);
        return;
    }
    if (enabled) {
        // Limits the shift to half the texture and the scale to 0.5 to 1.5, and scales about the
        // centre. A rect of width 0.4 centred at 0.5, with scale 1.5 and shift 0.1, becomes 0.6
        // wide and starts at 0.5 + 0.1 - 0.3 = 0.3.
        const float tx = std::clamp(translate.x, -0.5f, 0.5f), ty = std::clamp(translate.y, -0.5f, 0.5f);
        const float sx = std::clamp(scale.x, 0.5f, 1.5f), sy = std::clamp(scale.y, 0.5f, 1.5f);
        const engine::Vector2 centre = rect.Center();
        const float w = rect.width * sx, h = rect.height * sy;
        rect = engine::Rect(centre.x + tx - w / 2, centre.y + ty - h / 2, w, h);
    }
    PlaceRect(rect);
    if (mesh == skinMesh_.get()) {
        DrawMeshNow(texture, color, SharedSkinWithRectMesh().get(), mode, alpha);
        return;
    }
    // The region mesh cuts the placed image to its own region.
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    // Has the size of the mix, so the placed image keeps the mix's resolution. It is cleared to
    // transparent black, which leaves the area outside the rect empty.
    engine::RenderTexture* placed = engine::RenderTexture::GetTemporary(mixedTexture_->Width(), mixedTexture_->Height(), 0,
                                                                        engine::RenderTextureFormat::Default);
    placed->SetWrapMode(engine::TextureWrapMode::Repeat);
    engine::RenderTexture::SetActive(placed);
    engine::Graphics::ClearRenderTarget(true, true, engine::Color(0, 0, 0, 0));
    material_->SetMainTexture(texture);
    engine::Graphics::DrawMeshNow(*SharedSkinWithRectMesh(), engine::Matrix4x4::Identity(), *material_, 1);
    // The mix has to be the active target again before the next call, because Mode::None draws
    // into whatever target is active.
    engine::RenderTexture::SetActive(previous);
    DrawMeshNow(placed, color, mesh, mode, alpha);
    // Released only after the draw above has sampled it.
    engine::RenderTexture::ReleaseTemporary(placed);
}

void DovinaTextureCustomizer::DrawMeshNow(engine::Texture* texture, const engine::Color& color, const engine::Mesh* mesh, Mode mode,
                                          float alpha) {
    // Written as a negated comparison so that a NaN alpha is turned away along with zero and
    // negative values.
    if (!texture || !mesh || !(alpha > 0.0f) || !material_ || !mixedTexture_) return;
    material_->SetMainTexture(texture);
    material_->SetMainColor(color);
    material_->SetInt("_BlendMode", static_cast<int>(mode));
    material_->SetFloat("_Alpha", color.a * alpha);
    // Without a blend mode the shader needs no background texture, so the mesh is drawn straight
    // into the active target.
    if (mode == Mode::None) {
        material_->SetTexture("_BackgroundTex", nullptr);
        engine::Graphics::DrawMeshNow(*mesh, engine::Matrix4x4::Identity(), *material_, 0);
        return;
    }
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    // The other modes read the mix as _BackgroundTex, and a texture cannot be reliably sampled
    // while it is being drawn to. The result therefore goes into a temporary target and is copied
    // back afterwards.
    engine::RenderTexture* background = engine::RenderTexture::GetTemporary(mixedTexture_->Width(), mixedTexture_->Height(), 0,
                                                                            mixedTexture_->Format());
    background->SetName("Texture Mixer Background");
    engine::RenderTexture::SetActive(background);
    engine::Graphics::ClearRenderTarget(false, true, engine::Color::White());
    // Only the whole-texture quad covers every texel; any other mesh keeps the mix around it.
    if (mesh != skinMesh_.get()) engine::Graphics::Blit(mixedTexture_.get(), background);
    material_->SetTexture("_BackgroundTex", mixedTexture_.get());
    // Set again so that the draw lands in background whatever the Blit did to the active target.
    engine::RenderTexture::SetActive(background);
    engine::Graphics::DrawMeshNow(*mesh, engine::Matrix4x4::Identity(), *material_, 0);
    engine::Graphics::Blit(background, mixedTexture_.get());
    engine::RenderTexture::SetActive(previous);
    // Unbound so that later draws into the mix do not have their own target bound as an input.
    material_->SetTexture("_BackgroundTex", nullptr);
    engine::RenderTexture::ReleaseTemporary(background);
}

void DovinaTextureCustomizer::UpdateBodyMaskTexture(const std::vector<bool>& hidden, const std::vector<std::vector<std::uint32_t>>& triangles,
                                                    const std::vector<engine::Vector2>& uvs) {
    if (!bodyMask_) return;
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    engine::RenderTexture::SetActive(bodyMask_.get());
    // White is the state with nothing hidden. If no triangle qualifies, or the shader is not
    // supported, the mask stays white all over.
    engine::Graphics::ClearRenderTarget(false, true, engine::Color::White());
    SharedMask& mask = Mask();
    if (!mask.mesh) {
        mask.mesh = std::make_unique<engine::Mesh>("Body Mask");
        mask.material = std::make_unique<engine::Material>(DovinaBodyMaskShader::Register());
    }
    if (mask.material->GetShader() && mask.material->GetShader()->IsSupported()) {
        mask.vertices.clear();
        mask.triangles.clear();
        // An index must be valid in both lists: with 100 flags and 90 coordinates, triangles that
        // use vertex 90 or above are skipped.
        const std::size_t limit = std::min(hidden.size(), uvs.size());
        for (const auto& list : triangles) {
            // t + 2 < size drops an incomplete triangle at the end, so 7 indices give two
            // triangles. Writing it as size - 2 would wrap around for an empty list.
            for (std::size_t t = 0; t + 2 < list.size(); t += 3) {
                const std::uint32_t a = list[t], b = list[t + 1], c = list[t + 2];
                if (a >= limit || b >= limit || c >= limit) continue;
                // One visible corner keeps the whole triangle, so triangles on the border of a
                // hidden area are not blacked out.
                if (!hidden[a] || !hidden[b] || !hidden[c]) continue;
                for (std::uint32_t corner : {a, b, c}) {
                    // Pushed before its vertex, so the current vertex count is that vertex's
                    // index. Corners are not shared, and the indices simply run 0, 1, 2 and on.
                    mask.triangles.push_back(static_cast<std::uint32_t>(mask.vertices.size()));
                    mask.vertices.push_back({uvs[corner].x, uvs[corner].y, 0.0f});
                }
            }
        }
        // Cleared first, because the old triangles could refer to vertices that a smaller new list
        // no longer has.
        mask.mesh->Clear();
        mask.mesh->SetVertices(mask.vertices);
        mask.mesh->SetTriangles(mask.triangles);
        if (!mask.vertices.empty()) {
            engine::Graphics::DrawMeshNow(*mask.mesh, engine::Matrix4x4::Identity(), *mask.material, 0);
        }
    }
    engine::RenderTexture::SetActive(previous);
}

// Disposes the asset of each flag that has an entry and takes it out of the metadata too, so the
// metadata does not go on offering a disposed asset. Flags without an entry keep their metadata
// asset.
void DovinaTextureCustomizer::ReleaseDependencies() {
    for (std::size_t i = 0; i < kDovinaPropertyFlagCount; ++i) {
        const Flag flag = DovinaPropertyFlagAt(i);
        auto& item = dependencies[flag];
        if (!item) continue;
        item->Dispose();
        item.reset();
        if (metadata_) metadata_->SetAsset(flag, nullptr);
    }
}

// Detaches the textures before destroying them, and only where the material still shows this
// object's own, so a texture bound since by someone else stays. Afterwards the update methods
// return early on the null textures, and a repeated call finds nothing left to release.
void DovinaTextureCustomizer::Dispose() {
    if (engine::Material* body = bodyMaterial_) {
        if (body->MainTexture() == mixedTexture_.get()) body->SetMainTexture(nullptr);
        if (bodyMask_ && body->GetTexture("_MaskTex") == bodyMask_.get()) body->SetTexture("_MaskTex", nullptr);
    }
    mixedTexture_.reset();
    material_.reset();
    bodyMask_.reset();
    ReleaseDependencies();
}

} // namespace qv
