/*
 * Turns a sticker into a finished picture of one avatar and shows it on a component. Update
 * notices a new address and calls Reload, which starts Download; that awaits the Ensure taking an
 * address, which answers from the cache or loads the sticker and passes it to Render. Render poses
 * the avatar, photographs it, blends the photograph with the artwork and saves the result under
 * the key the next cache lookup computes. The capture camera and the material are shared by all
 * images, so Render leaves neither holding its own state.
 */
#include "avatar/periphery/DovinaStickerImage.h"

#include "avatar/stores/BlendShapeStore.h"
#include "avatar/periphery/CameraExtensions.h"
#include "avatar/stores/CameraStateStore.h"
#include "avatar/files/DovinaFile.h"
#include "avatar/periphery/DovinaKitShaders.h"
#include "avatar/stores/TransformStore.h"
#include "avatarclient/helpers/SceneObjectExtensions.h"
#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include <exception>
#include <optional>
#include <stdexcept>

namespace qv {

// Returned by reference so that a caller can assign the camera; Render reads it anew each time.
engine::Ref<engine::Camera>& DovinaStickerImage::stickerCaptureCamera() {
    static engine::Ref<engine::Camera> camera;
    return camera;
}

engine::Material& DovinaStickerImage::StickerMaterial() {
    static engine::Material material(DovinaKitShaders::Sticker());
    return material;
}

// The metadata's timestamp is part of the key, so an avatar with a new timestamp misses its old
// pictures instead of showing them. Without metadata the timestamp counts as 0 and the character
// as empty: id "7" for user "u" hashes "0_7_u_", and ".png" is added after hashing.
std::string DovinaStickerImage::GetHashKey(const IDovinaStickerContext& context, const std::string& id) {
    const DovinaMetadata* metadata = context.Metadata();
    const std::string timestamp = std::to_string(metadata ? metadata->timestamp : 0);
    const std::string characterId = metadata && metadata->characterId ? *metadata->characterId : std::string();
    return DovinaFile::CreateHashKey(timestamp + "_" + id + "_" + context.UserId() + "_" + characterId) + ".png";
}

void DovinaStickerImage::ClearCache() { DovinaFile::CacheCategoryDelete(DovinaSticker::CACHE_CATEGORY); }

void DovinaStickerImage::RemoveCache(const IDovinaStickerContext& context, const std::string& id) {
    DovinaFile::CacheDelete(DovinaSticker::CACHE_CATEGORY, GetHashKey(context, id));
}

std::string DovinaStickerImage::GetCachePath(const IDovinaStickerContext& context, const std::string& id) {
    return DovinaFile::CacheGetPath(DovinaSticker::CACHE_CATEGORY, GetHashKey(context, id));
}

bool DovinaStickerImage::HasCache(const IDovinaStickerContext& context, const std::string& id) {
    return DovinaFile::CacheExist(DovinaSticker::CACHE_CATEGORY, GetHashKey(context, id));
}

std::unique_ptr<engine::Texture2D> DovinaStickerImage::LoadFromCache(const IDovinaStickerContext& context, const std::string& id) {
    // A read that throws ends as a warning and null, the same answer as a missing file, so callers
    // need no handler of their own.
    try {
        auto bytes = DovinaFile::CacheReadAllBytes(DovinaSticker::CACHE_CATEGORY, GetHashKey(context, id));
        if (!bytes) return nullptr;
        auto texture = std::make_unique<engine::Texture2D>(1, 1, engine::TextureFormat::RGBA32, false);
        if (!texture->LoadImage(*bytes)) return nullptr;
        texture->SetWrapMode(engine::TextureWrapMode::Clamp);
        return texture;
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Cached sticker unreadable: ") + e.what());
        return nullptr;
    }
}

void DovinaStickerImage::SaveToCache(const IDovinaStickerContext& context, const std::string& id, const engine::Texture2D& texture) {
    try {
        const auto png = texture.EncodeToPNG();
        // An empty encoding is not written, otherwise HasCache would report a file that cannot be
        // loaded.
        if (!png.empty()) DovinaFile::CacheWriteAllBytes(DovinaSticker::CACHE_CATEGORY, GetHashKey(context, id), png);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Sticker not cached: ") + e.what());
    }
}

std::unique_ptr<engine::Texture2D> DovinaStickerImage::Render(IDovinaStickerContext& context, const DovinaSticker& sticker,
                                                              std::unique_ptr<engine::Texture2D> stickerTexture, int stickerSize) {
    const std::string stickerId = sticker.id;
    engine::Material& material = StickerMaterial();
    engine::Transform* own = context.ContextTransform();
    if (!own) throw std::runtime_error("The sticker's avatar has no object");
    // Closed in reverse: camera, capture scope, face, parent, the avatar's own transform, on
    // failure as on success.
    TransformStore ownStore(own, true);
    // Optional because an avatar at the scene's root has no parent to record, just as the face is
    // recorded only when there is a renderer.
    std::optional<TransformStore> parentStore;
    if (own->Parent()) parentStore.emplace(own->Parent(), true);
    std::optional<BlendShapeStore> shapes;
    if (engine::SkinnedMeshRenderer* skmr = context.CombinedRenderer()) shapes.emplace(skmr);

    // Measured before the capture scope applies the sticker's pose, so the camera's height follows
    // the avatar as it stood and not the pose. A head at y 1.45 puts the camera at y 1.60; x and z
    // stay at the defaults.
    const std::optional<engine::Vector3> head = context.SnapshotHeadPosition();
    if (!head) throw std::runtime_error("The sticker's avatar has no head bone");
    const engine::Vector3 cameraPosition{DovinaSticker::DefaultCameraPosition.x, head->y + 0.15f, DovinaSticker::DefaultCameraPosition.z};

    DovinaDisposableScope capture = context.CreateCaptureScope(
        [&context, &sticker] { DovinaSticker::ApplyPoseAndBlendShapes(context, &sticker, false, true); }, true);

    engine::Camera* camera = stickerCaptureCamera().Get();
    if (!camera) camera = engine::Camera::Main();
    if (!camera) throw std::runtime_error("No camera to capture the sticker with");
    // Must come before the two moves below, since it records the camera's state to put back at the
    // end.
    CameraStateStore cameraState(camera, true);
    camera->GetTransform().SetPosition(cameraPosition);
    camera->GetTransform().SetRotation(DovinaSticker::DefaultCameraRotation);

    std::unique_ptr<engine::Texture2D> photo =
        CameraExtensions::Capture(*camera, stickerSize, stickerSize, engine::Color::Clear(), engine::TextureFormat::ARGB32);

    // The photograph is first the blend's input and later receives its output through ReadPixels,
    // which saves a second texture but means the blit has to be issued before the pixels are
    // overwritten.
    material.SetTexture("_AvatarTex", photo.get());
    engine::RenderTexture* target =
        engine::RenderTexture::GetTemporary(stickerSize, stickerSize, 16, engine::RenderTextureFormat::ARGB32, 4);
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    engine::RenderTexture::SetActive(target);
    engine::Graphics::ClearRenderTarget(true, true, engine::Color::White());
    // With no artwork a plain white texture stands in, so the blend still has a source.
    engine::Texture* artwork = stickerTexture ? static_cast<engine::Texture*>(stickerTexture.get()) : engine::Texture2D::WhiteTexture();
    engine::Graphics::Blit(artwork, target, material);
    // ReadPixels reads the active target, so it is set again in case the blit changed it.
    engine::RenderTexture::SetActive(target);
    photo->ReadPixels(engine::Rect(0, 0, static_cast<float>(stickerSize), static_cast<float>(stickerSize)), 0, 0);
    photo->Apply();
    // The former target becomes active before the temporary one is released, so the active target
    // is never one already given back.
    engine::RenderTexture::SetActive(previous);
    engine::RenderTexture::ReleaseTemporary(target);
    // The material is static and outlives this call, while the photograph goes to the caller, who
    // may destroy it; the binding must not remain.
    material.SetTexture("_AvatarTex", nullptr);

    photo->SetWrapMode(engine::TextureWrapMode::Clamp);
    SaveToCache(context, stickerId, *photo);
    stickerTexture.reset();
    return photo;
}

engine::Routine DovinaStickerImage::Ensure(engine::Ref<IDovinaStickerContext> context, DovinaSticker sticker,
                                           std::unique_ptr<engine::Texture2D> stickerTexture, int stickerSize, Callback callback) {
    // The Ref is resolved when the routine runs, and an avatar that is gone by then ends it
    // without a callback.
    IDovinaStickerContext* ctx = context.Get();
    if (!ctx) co_return;
    auto result = Render(*ctx, sticker, std::move(stickerTexture), stickerSize);
    if (callback) callback(std::move(result));
}

engine::Routine DovinaStickerImage::Ensure(engine::Ref<IDovinaStickerContext> context, std::string id, std::string url, bool useCache,
                                           int stickerSize, Callback callback) {
    if (IDovinaStickerContext* ctx = context.Get(); ctx && useCache && HasCache(*ctx, id)) {
        auto cached = LoadFromCache(*ctx, id);
        if (callback) callback(std::move(cached));
        co_return;
    }
    std::unique_ptr<DovinaSticker::Request> request = DovinaSticker::Load(id, url, true);
    // Counted in real time from the start of the load: begun at 10.0, it gives up at 130.0. The
    // loop ends on either condition, so keepWaiting is asked again below to tell a timeout from a
    // finished download.
    const double deadline = engine::Time::RealtimeSinceStartup() + DownloadTimeoutSeconds;
    while (request->keepWaiting() && engine::Time::RealtimeSinceStartup() < deadline) co_await engine::NextFrame{};
    if (request->keepWaiting()) {
        engine::Log::Warning("Sticker download timed out: " + url);
        co_return;
    }
    const DovinaSticker* found = request->Sticker();
    if (!found) co_return;
    // Copied because the record belongs to the request and its id has to change: Render saves
    // under sticker.id, which must equal the id HasCache was asked about or the picture would not
    // be found again.
    DovinaSticker sticker = *found;
    sticker.id = id;
    std::unique_ptr<engine::Texture2D> artwork = request->TakeStickerTexture();
    // Resolved again after the waiting, since the avatar may have been destroyed during those
    // frames and the earlier pointer is not kept.
    IDovinaStickerContext* ctx = context.Get();
    if (!ctx) co_return;
    auto result = Render(*ctx, sticker, std::move(artwork), stickerSize);
    if (callback) callback(std::move(result));
}

engine::Routine DovinaStickerImage::Download(std::string path) {
    if (path.empty()) {
        shown_.Reset();
        co_return;
    }
    // Shared with the callback so the result has a home that outlasts the callback's run; it stays
    // null when Ensure ends without calling back, and then nothing is shown.
    auto delivered = std::make_shared<std::unique_ptr<engine::Texture2D>>();
    // Awaited as a named routine: GCC 12 destroys temporaries of a co_await expression twice.
    engine::Routine ensure = Ensure(Context, id, url, true, DEFAULT_STICKER_SIZE,
                                    [delivered](std::unique_ptr<engine::Texture2D> texture) { *delivered = std::move(texture); });
    co_await ensure;
    if (*delivered) {
        // The texture lives as long as the image's object, or until the next reload.
        shown_ = delivered->get();
        SceneObjectExtensions::AddAssetDependency(GetObject(), std::move(*delivered));
    }
}

void DovinaStickerImage::Reload() {
    // The old routine is stopped before its texture is dropped, so a late download for the former
    // address cannot replace the new one. A disabled image ends up cleared with no download
    // started.
    if (download_) StopRoutine(download_);
    download_ = {};
    SceneObjectExtensions::RemoveAllAssetDependency(GetObject(), 0.0f);
    shown_.Reset();
    if (IsActiveAndEnabled()) download_ = StartRoutine(Download(url));
}

void DovinaStickerImage::OnEnable() {
    watching_ = true;
    // Makes the next Update reload even if the address is the same as before the image was
    // disabled.
    seen_ = false;
}

void DovinaStickerImage::OnDisable() { watching_ = false; }

void DovinaStickerImage::Update() {
    if (!watching_) return;
    // seen_ is needed beside the comparison because lastUrl_ starts empty: an empty address would
    // otherwise look already handled on the first pass.
    if (seen_ && url == lastUrl_) return;
    seen_ = true;
    lastUrl_ = url;
    Reload();
}

} // namespace qv
