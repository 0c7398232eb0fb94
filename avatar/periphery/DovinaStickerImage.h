#pragma once
// An image that shows a sticker rendered for an avatar: it follows its address, downloads the
// sticker's PNG, poses the avatar as its record says, photographs the head, lays the photograph
// into the artwork and keeps the result in the file store's cache. Main thread only.
#include "avatar/periphery/DovinaSticker.h"
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Material;
class Texture2D;
} // namespace engine

namespace qv {

class DovinaStickerImage : public engine::Component {
public:
    static constexpr int DEFAULT_STICKER_SIZE = 256;
    // A sticker download that has not finished after this long gives nothing.
    static constexpr double DownloadTimeoutSeconds = 120.0;
    using Callback = std::function<void(std::unique_ptr<engine::Texture2D>)>;

    std::string id;
    std::string url;
    engine::Ref<IDovinaStickerContext> Context;

    // Empty: the scene's main camera.
    static engine::Ref<engine::Camera>& stickerCaptureCamera();
    static engine::Material& StickerMaterial();

    static std::string GetHashKey(const IDovinaStickerContext& context, const std::string& id);
    static void ClearCache();
    static void RemoveCache(const IDovinaStickerContext& context, const std::string& id);
    static std::string GetCachePath(const IDovinaStickerContext& context, const std::string& id);
    static bool HasCache(const IDovinaStickerContext& context, const std::string& id);
    // Null when there is no cached file or it does not load.
    static std::unique_ptr<engine::Texture2D> LoadFromCache(const IDovinaStickerContext& context, const std::string& id);
    // Failures are ignored.
    static void SaveToCache(const IDovinaStickerContext& context, const std::string& id, const engine::Texture2D& texture);

    // From the cache, or downloaded and rendered; the callback is not called when there is no sticker.
    static engine::Routine Ensure(engine::Ref<IDovinaStickerContext> context, std::string id, std::string url, bool useCache,
                                  int stickerSize, Callback callback);
    static engine::Routine Ensure(engine::Ref<IDovinaStickerContext> context, DovinaSticker sticker,
                                  std::unique_ptr<engine::Texture2D> stickerTexture, int stickerSize, Callback callback);
    // The rendering itself, within the call: the sticker for the avatar, also saved to the cache.
    // Throws (nothing cached) when the avatar has no head or there is no camera; the avatar, its
    // parent, its face and the camera are as before in every case.
    static std::unique_ptr<engine::Texture2D> Render(IDovinaStickerContext& context, const DovinaSticker& sticker,
                                                     std::unique_ptr<engine::Texture2D> stickerTexture, int stickerSize);

    engine::Routine Download(std::string path);
    // The texture shown now; null while none.
    engine::Texture2D* ShownTexture() const { return shown_.Get(); }
    bool IsDownloading() const { return download_ && IsRoutineRunning(download_); }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Reload();

    engine::RoutineHandle download_;
    // Owned by an asset dependency on this object.
    engine::Ref<engine::Texture2D> shown_;
    bool watching_ = false;
    bool seen_ = false;
    std::string lastUrl_;
};

} // namespace qv
