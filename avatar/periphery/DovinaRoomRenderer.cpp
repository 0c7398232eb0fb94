/*
 * Composes the room's textures and a placeholder into a square off-screen image and blits it into
 * a camera's target just before that camera renders. Start builds the material, the image and the
 * item table, and the other steps look these up there. Update compares a text of each item's
 * metadata state and path with the last one seen and reloads the item when it differs. Changes go
 * into the material at once and raise _isDirty, which DrawRoomImage consumes, called from the
 * pre-render callback or, with no camera on the object, from LateUpdate. The two camera callbacks
 * are added and removed together, because the second restores the clear flags the first replaced.
 */
#include "avatar/periphery/DovinaRoomRenderer.h"

#include "avatar/periphery/DovinaKitShaders.h"
#include "avatarclient/metadata/DovinaAssetPath.h"
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "avatarclient/helpers/DovinaSystemInfo.h"
#include "avatarclient/requests/DovinaTextureWithChunk.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Shader.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

#include <cerrno>
#include <cstdlib>
#include <exception>

namespace qv {

using engine::Vector2;
using engine::Vector3;

// The place is given by its centre but stored by its low corner, centre minus half the size.
// "_TopLeft" with centre (0.22, 0.15) and size (0.5, 0.3) gets offset (-0.03, 0), so it spans
// -0.03 to 0.47 across and 0 to 0.3 in y.
DovinaRoomRenderer::RoomShaderProperty::RoomShaderProperty(std::string name, Vector2 center, Vector2 size, Vector2 slide)
    : textureProperty(name + "Tex"), alphaProperty(name + "Alpha"), offset{center.x - size.x * 0.5f, center.y - size.y * 0.5f},
      scale(size), animationOffset(slide) {}

Vector2 DovinaRoomRenderer::RoomShaderProperty::TextureScale() const { return {scale.x * bounds.width, scale.y * bounds.height}; }

// The bounds' x and y are shifts from a centred position, not a corner: width 0.5 with x 0 adds
// 0.25 of the item's scale, which centres it. The y shift counts with the opposite sign. At
// progress 1 the slide drops out; at 0 the whole animationOffset is subtracted, so "_TopLeft" with
// full bounds goes from y offset -0.1 to 0.
Vector2 DovinaRoomRenderer::RoomShaderProperty::TextureOffset(float progress) const {
    const engine::Rect& b = bounds;
    return {offset.x + scale.x * (b.x + (1.0f - b.width) * 0.5f) - (1.0f - progress) * animationOffset.x,
            offset.y + scale.y * ((1.0f - b.height) * 0.5f - b.y) - (1.0f - progress) * animationOffset.y};
}

void DovinaRoomRenderer::RoomShaderProperty::Update(engine::Material& material, float progress) const {
    material.SetTextureScale(textureProperty, TextureScale());
    material.SetTextureOffset(textureProperty, TextureOffset(progress));
    material.SetTexture(textureProperty, texture.Get());
    // An item without a texture draws nothing, whatever its alpha.
    material.SetFloat(alphaProperty, texture.Get() ? alpha : 0.0f);
}

engine::Mesh& DovinaRoomRenderer::Quad() {
    // Built on the first call, shared by every renderer and kept for the life of the program. The
    // corners run from -1 to 1 because DrawRoomImage passes an identity matrix. The two triangles
    // share the diagonal 0-1 and wind the same way, so a change to one index list must keep both
    // facing alike.
    static engine::Mesh* quad = [] {
        auto* mesh = new engine::Mesh("Room quad");
        mesh->SetVertices({{-1, -1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, 1, 0}});
        mesh->SetUv({{0, 0}, {1, 1}, {1, 0}, {0, 1}});
        mesh->SetTriangles({0, 1, 2, 1, 0, 3});
        mesh->RecalculateNormals();
        mesh->RecalculateBounds();
        return mesh;
    }();
    return *quad;
}

// Depends on the numeric order of the grades: those above B get 1024, B and those below it 512. At
// four bytes a pixel that is 4 MiB against 1 MiB.
int DovinaRoomRenderer::RoomImageSideFor(DovinaSystemGrade gpuGrade) {
    return static_cast<int>(gpuGrade) > static_cast<int>(DovinaSystemGrade::B) ? 1024 : 512;
}

std::optional<engine::Rect> DovinaRoomRenderer::ParseBounds(const std::string& text) {
    float values[4];
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t end = text.find('_', start);
        // Refuses a missing separator in the first three rounds and an extra one in the fourth:
        // "0_0_1" fails at the third number, "0_0_1_1_" at the last, while "0.1_0.2_0.5_0.5" gives
        // x 0.1, y 0.2 and both sides 0.5.
        if ((i < 3) == (end == std::string::npos)) return std::nullopt;
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty()) return std::nullopt;
        char* stop = nullptr;
        // strtof reports a value out of range only through errno, which it does not clear on
        // success, so it is zeroed before each number. The stop check then refuses trailing
        // characters such as "1.0x".
        errno = 0;
        values[i] = std::strtof(part.c_str(), &stop);
        if (errno != 0 || stop != part.c_str() + part.size()) return std::nullopt;
        start = end + 1;
    }
    return engine::Rect(values[0], values[1], values[2], values[3]);
}

// May be called before Start: the value is kept, and Start passes it through here again once the
// material exists. SetFill works the same way.
void DovinaRoomRenderer::SetColor(const engine::Color& value) {
    color_ = value;
    _isDirty = true;
    if (material_) material_->SetColor("_Color", value);
}

void DovinaRoomRenderer::SetFill(float value) {
    fill_ = value;
    _isDirty = true;
    if (material_) material_->SetFloat("_Fill", value);
}

// The item under DovinaPropertyFlag::None is the placeholder. One value serves as its scale, its
// alpha and its progress, so with full bounds 0.5 gives a half-size, half-opaque picture and 1 the
// whole one.
void DovinaRoomRenderer::SetPlaceHolderFill(float value) {
    placeHolderFill_ = value;
    for (auto& [flag, item] : items_) {
        if (flag != DovinaPropertyFlag::None) continue;
        item.scale = {value, value};
        item.alpha = value;
        if (material_) item.Update(*material_, value);
        _isDirty = true;
    }
}

void DovinaRoomRenderer::SetPlaceholder(std::unique_ptr<engine::Texture> texture) {
    // When the caller hands in the very texture already held, two owners would delete it twice, so
    // the incoming pointer is let go in the else branch. Otherwise the old texture is freed and
    // the item is pointed at the new one before anything draws.
    if (texture.get() != placeholder_.get()) {
        placeholder_ = std::move(texture);
        for (auto& [flag, item] : items_) {
            if (flag == DovinaPropertyFlag::None) item.texture = engine::Ref<engine::Texture>(placeholder_.get());
        }
    } else {
        (void)texture.release(); // the one already held
    }
    SetPlaceHolderFill(1.0f);
    _isDirty = true;
}

void DovinaRoomRenderer::ClearPlaceholder() {
    placeholder_.reset();
    for (auto& [flag, item] : items_) {
        if (flag == DovinaPropertyFlag::None) item.texture = {};
    }
    // Besides hiding the item this pushes its now empty texture into the material and raises the
    // dirty flag, so room changes held back by the placeholder show on the next draw.
    SetPlaceHolderFill(0.0f);
}

// Null for a flag without an item, and for every flag before Start. The pointer leads into items_
// and does not outlast a refill of that list.
const DovinaRoomRenderer::RoomShaderProperty* DovinaRoomRenderer::Item(DovinaPropertyFlag flag) const {
    for (const auto& [f, item] : items_) {
        if (f == flag) return &item;
    }
    return nullptr;
}

// Refreshes one item from the metadata as it stands now. Without a context, its metadata or a
// matching item nothing changes; with them, an asset that is not Ready leaves the item without a
// texture, so it is hidden until a later call finds it loaded.
void DovinaRoomRenderer::SetTexture(DovinaPropertyFlag flag) {
    const IDovinaMetadataContext* ctx = context.Get();
    const DovinaMetadata* metadata = ctx ? ctx->Metadata() : nullptr;
    if (!metadata) return;
    RoomShaderProperty* item = nullptr;
    for (auto& [f, candidate] : items_) {
        if (f == flag) item = &candidate;
    }
    if (!item) return;

    const auto state = metadata->GetAssetState(flag);
    // The bounds come from the best source found: the full image by default, then the path's
    // "bounds" parameter, then the rect of a chunked texture, which overrides both.
    engine::Rect bounds{0.0f, 0.0f, 1.0f, 1.0f};
    const std::string text = metadata->Get(flag);
    if (!text.empty()) {
        // A path that cannot be read costs only its bounds. The exception stops here, and the
        // texture is still looked up below.
        try {
            const DovinaAssetPath path = DovinaAssetPath::Create(text);
            if (const auto& parameters = path.Parameters()) {
                auto it = parameters->find("bounds");
                if (it != parameters->end() && !it->second.empty()) {
                    if (auto parsed = ParseBounds(it->second)) bounds = *parsed;
                }
            }
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("Room item path unreadable: ") + e.what());
        }
    }
    engine::Texture* texture = nullptr;
    if (state == DovinaMetadata::AssetPrepareState::Ready) {
        engine::Texture* candidate = nullptr;
        const auto result = metadata->GetAssetResult(flag);
        if (const DovinaTextureWithChunk* chunked = result ? result->GetTextureWithChunk() : nullptr; chunked && chunked->texture()) {
            bounds = chunked->rect();
            candidate = chunked->texture();
        } else if (const DovinaEngineAsset* asset = metadata->GetAsset(flag)) {
            candidate = asset->texture.Get();
        }
        if (auto* texture2D = dynamic_cast<engine::Texture2D*>(candidate)) {
            // The quad can sample outside 0 to 1 where an item covers only part of the room, and
            // clamping keeps the picture from repeating there.
            texture2D->SetWrapMode(engine::TextureWrapMode::Clamp);
            texture = texture2D;
        }
    }
    item->texture = engine::Ref<engine::Texture>(texture);
    item->alpha = 1.0f;
    item->bounds = bounds;
    if (material_) item->Update(*material_, 1.0f);
    // While the placeholder shows, the new values wait in the material without a redraw. Any later
    // change of colour, fill or placeholder raises the flag and brings them in.
    if (!PlaceholderShowing()) _isDirty = true;
}

// Joins the load state and the path into one text, so a change in either makes it differ, as when
// "Progressing" before the same path turns into "Ready". Without metadata it is empty, so a
// context set after Start is noticed too.
std::string DovinaRoomRenderer::WatchText(DovinaPropertyFlag flag) const {
    const IDovinaMetadataContext* ctx = context.Get();
    const DovinaMetadata* metadata = ctx ? ctx->Metadata() : nullptr;
    if (!metadata) return {};
    static const char* const names[] = {"NotYet", "Progressing", "Ready"};
    const int state = static_cast<int>(metadata->GetAssetState(flag));
    return std::string(state >= 0 && state < 3 ? names[state] : "") + metadata->Get(flag);
}

void DovinaRoomRenderer::InitializeRoomItem(DovinaPropertyFlag flag, RoomShaderProperty&) {
    SetTexture(flag);
    if (flag == DovinaPropertyFlag::None) return;
    // Taken right after SetTexture, so the first Update does not load the item again unless the
    // metadata has changed in between.
    watches_.push_back({flag, WatchText(flag)});
}

void DovinaRoomRenderer::Update() {
    for (Watch& watch : watches_) {
        std::string now = WatchText(watch.flag);
        if (now == watch.last) continue;
        watch.last = std::move(now);
        SetTexture(watch.flag);
    }
}

void DovinaRoomRenderer::DrawRoomImage() {
    if (!_isDirty || !_roomRenderTexture || !material_) return;
    // The active target is shared by all drawing, so it is put back once the image is done.
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    engine::RenderTexture::SetActive(_roomRenderTexture.get());
    if (material_->GetShader() && material_->GetShader()->PassCount() > 0) {
        engine::Graphics::DrawMeshNow(Quad(), engine::Matrix4x4::Identity(), *material_, 0);
    }
    engine::RenderTexture::SetActive(previous);
    _isDirty = false;
}

void DovinaRoomRenderer::LateUpdate() {
    // Without a camera of its own the image is kept up to date here.
    if (!camera_.Get()) DrawRoomImage();
}

void DovinaRoomRenderer::UpdateCommandBuffer() {
    engine::Camera* camera = camera_.Get();
    if (!camera) return;
    // Dropping the earlier pair first keeps repeated calls, as from Start and OnEnable, from
    // leaving the room blitted twice a frame.
    ReleaseCommandBuffer();
    // The room goes into the camera's picture in place of its clear, so the scene draws over it.
    engine::Ref<DovinaRoomRenderer> self(this);
    engine::Ref<engine::Camera> cam(camera);
    preRender_ = camera->AddPreRenderCallback([self, cam] {
        DovinaRoomRenderer* room = self.Get();
        engine::Camera* c = cam.Get();
        if (room && c) room->BlitInto(*c);
    });
    postRender_ = camera->AddPostRenderCallback([self, cam] {
        DovinaRoomRenderer* room = self.Get();
        engine::Camera* c = cam.Get();
        if (!room || !c) return;
        // A value of -1 means BlitInto stored nothing this time, and the camera's flags are then
        // left alone.
        if (room->savedClearFlags_ >= 0) c->SetClearFlags(static_cast<engine::CameraClearFlags>(room->savedClearFlags_));
        room->savedClearFlags_ = -1;
    });
}

void DovinaRoomRenderer::BlitInto(engine::Camera& camera) {
    DrawRoomImage();
    if (!_roomRenderTexture) return;
    engine::RenderTexture* active = engine::RenderTexture::Active();
    engine::Graphics::Blit(_roomRenderTexture.get(), camera.TargetTexture());
    engine::RenderTexture::SetActive(active);
    savedClearFlags_ = static_cast<int>(camera.ClearFlags());
    // Either of these modes would wipe the picture just blitted when the camera starts its own
    // clear. Depth still clears the depth buffer but keeps the colours; other modes stay as they
    // are. The post-render callback restores the saved mode.
    if (camera.ClearFlags() == engine::CameraClearFlags::Skybox || camera.ClearFlags() == engine::CameraClearFlags::SolidColor) {
        camera.SetClearFlags(engine::CameraClearFlags::Depth);
    }
}

// An id of 0 stands for no callback, so a second call in a row does nothing.
void DovinaRoomRenderer::ReleaseCommandBuffer() {
    engine::Camera* camera = camera_.Get();
    if (camera && preRender_) camera->RemovePreRenderCallback(preRender_);
    if (camera && postRender_) camera->RemovePostRenderCallback(postRender_);
    preRender_ = postRender_ = 0;
}

void DovinaRoomRenderer::FitToCamera(engine::Camera* targetCamera) {
    FitToCamera(targetCamera ? targetCamera : engine::Camera::Main(), 0.0f, 1.0f, 0.0f);
}

void DovinaRoomRenderer::FitToCamera(engine::Camera* targetCamera, float backgroundPadding, float backgroundScale, float backgroundOffset) {
    if (!targetCamera) return;
    const float h = static_cast<float>(engine::Graphics::Screen().Height());
    const float far = targetCamera->FarClipPlane();
    // The padding is in screen pixels and is taken off the bottom of the view: 100 on a screen
    // 2000 high gives 0.05, so the viewport starts at 0.05 and is 0.95 high.
    const float p = backgroundPadding / h;
    targetCamera->SetViewportRect(engine::Rect(0.0f, p, 1.0f, 1.0f - p));
    if (auto* component = dynamic_cast<engine::Component*>(context.Get())) {
        engine::Transform& avatar = component->GetTransform();
        avatar.SetLocalScale({backgroundScale, backgroundScale, backgroundScale});
        // UpdateCharacter multiplies the point by the scale again, so the division makes
        // backgroundOffset a plain viewport shift. With scale 1 and offset 0 the avatar stands at
        // viewport height 0.12. The scale must not be 0.
        UpdateCharacter(avatar, *targetCamera, backgroundScale, {0.5f, backgroundOffset / backgroundScale + 0.12f, 0.0f});
    }
    // At four fifths of the far distance the backdrop stays inside the clip range and behind
    // anything nearer. Its scale is the height of the view measured there, used for both axes to
    // keep it square.
    const float d = far * 0.8f;
    const engine::Transform& cam = targetCamera->GetTransform();
    const Vector3 low = cam.InverseTransformPoint(targetCamera->ViewportToWorldPoint({0.0f, 0.0f, d}));
    const Vector3 high = cam.InverseTransformPoint(targetCamera->ViewportToWorldPoint({1.0f, 1.0f, d}));
    const float k = (high.y - low.y) * backgroundScale;
    engine::Transform& self = GetTransform();
    self.SetLocalScale({k, k, 1.0f});
    self.SetPosition(cam.TransformPoint({0.0f, 0.0f, d}));
    self.LookAt(cam);
    self.Rotate(Vector3::Up(), 180.0f, engine::Space::Self);
}

void DovinaRoomRenderer::UpdateCharacter(engine::Transform& characterTransform, const engine::Camera& targetCamera, float s,
                                         const Vector3& point) {
    const int H = targetCamera.PixelHeight();
    const int W = targetCamera.PixelWidth();
    const float h = static_cast<float>(H), w = static_cast<float>(W);
    // Treats the room as a square as high as the view and centred in it, then converts to viewport
    // width. On a view 1000 by 2000 with scale 1, point.x 0.7 becomes 2 * (0.7 - 0.25) = 0.9,
    // while 0.5 stays 0.5 for any aspect.
    const float x = (h / w) * ((point.x - 0.5f) * s + 0.5f - 0.5f * static_cast<float>(H - W) / h);
    const float y = (point.y - 0.5f) * s + 0.5f;
    // The camera's world z is used as the distance, so a camera at z 3 looking straight along -z
    // puts the character on the plane z = 0.
    const float depth = targetCamera.GetTransform().Position().z;
    characterTransform.SetPosition(targetCamera.ViewportToWorldPoint({x, y, depth}));
}

void DovinaRoomRenderer::Start() {
    material_ = std::make_unique<engine::Material>(DovinaKitShaders::Room());
    if (auto* meshRenderer = GetComponent<engine::MeshRenderer>()) meshRenderer->SetSharedMaterial(material_.get());
    const int side = RoomImageSideFor(DovinaSystemInfo::GPUGrade());
    _roomRenderTexture = std::make_unique<engine::RenderTexture>(side, side, 0, engine::RenderTextureFormat::ARGB32);
    if (!_roomRenderTexture->IsCreated()) _roomRenderTexture->Create();
    camera_ = engine::Ref<engine::Camera>(GetComponent<engine::Camera>());
    started_ = true;
    UpdateCommandBuffer();
    items_.clear();
    // The wallpaper covers y from 0 to 0.63 and the floor from 0.63 to 1, so they meet without a
    // gap; changing one height means changing the other.
    items_.emplace_back(DovinaPropertyFlag::RoomWallpaper, RoomShaderProperty("_Wallpaper", {0.5f, 0.315f}, {1.0f, 0.63f}, {0.0f, 0.0f}));
    items_.emplace_back(DovinaPropertyFlag::RoomFloor, RoomShaderProperty("_Floor", {0.5f, 0.815f}, {1.0f, 0.37f}, {0.0f, 0.0f}));
    items_.emplace_back(DovinaPropertyFlag::RoomTopLeft, RoomShaderProperty("_TopLeft", {0.22f, 0.15f}, {0.5f, 0.3f}, {0.0f, 0.1f}));
    items_.emplace_back(DovinaPropertyFlag::RoomTopRight, RoomShaderProperty("_TopRight", {0.78f, 0.15f}, {0.5f, 0.3f}, {0.0f, 0.1f}));
    items_.emplace_back(DovinaPropertyFlag::RoomMiddleLeft, RoomShaderProperty("_MiddleLeft", {0.2f, 0.46f}, {0.5f, 0.48f}, {0.0f, 0.1f}));
    items_.emplace_back(DovinaPropertyFlag::RoomMiddleRight, RoomShaderProperty("_MiddleRight", {0.8f, 0.46f}, {0.5f, 0.48f}, {0.0f, 0.1f}));
    items_.emplace_back(DovinaPropertyFlag::None, RoomShaderProperty("_Placeholder", {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}));
    SetColor(color_);
    SetFill(fill_);
    SetPlaceHolderFill(0.0f);
    watches_.clear();
    // Runs after the table is complete, because SetTexture finds its item by searching items_.
    for (auto& [flag, item] : items_) InitializeRoomItem(flag, item);
}

void DovinaRoomRenderer::OnEnable() {
    // Enabling can come before Start, when camera_ is not yet known; Start then registers the
    // callbacks itself. Later enables put back what OnDisable removed.
    if (started_) UpdateCommandBuffer();
}

void DovinaRoomRenderer::OnDisable() { ReleaseCommandBuffer(); }

void DovinaRoomRenderer::OnDestroy() {
    // The callbacks go first, since they draw with the material and the image released below.
    ReleaseCommandBuffer();
    material_.reset();
    _roomRenderTexture.reset();
}

} // namespace qv
