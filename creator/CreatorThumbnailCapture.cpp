/*
 * Puts the preview and capture cameras in one pose and takes the still, answering the caller with
 * a file path, or with an empty one on failure. Both methods look the renderers up at each call
 * and keep nothing between calls.
 */
#include "creator/CreatorThumbnailCapture.h"

#include "render/CaptureRenderer.h"
#include "render/FileContainer.h"
#include "render/PreviewRenderer.h"

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Transform.h"

#include <exception>
#include <memory>

namespace qv {

void CreatorThumbnailCapture::PlaceCameras(const engine::Vector3& position, const engine::Quaternion& rotation) {
    PreviewRenderer* preview = PreviewRenderer::Instance();
    CaptureRenderer* capture = CaptureRenderer::Instance();
    // The cast gives both list entries one type. Either renderer may be absent, and the other is
    // still placed.
    for (PreviewRenderer* renderer : {preview, static_cast<PreviewRenderer*>(capture)}) {
        if (!renderer) continue;
        if (engine::Transform* camera = renderer->CameraTransform()) {
            camera->SetPosition(position);
            camera->SetRotation(rotation);
        }
    }
}

void CreatorThumbnailCapture::CaptureThumbnail(int width, int height, Callback callback) {
    CaptureRenderer* capture = CaptureRenderer::Instance();
    if (!capture) {
        engine::Log::Error("CreatorThumbnailCapture: no capture renderer");
        if (callback) callback("");
        return;
    }
    // The callback must run exactly once, whatever the renderer does.
    auto once = std::make_shared<Callback>(std::move(callback));
    // Copies of this lambda share one callback. It is emptied before it runs, so a second answer,
    // even one made from inside the callback, does nothing.
    auto answer = [once](const std::string& path) {
        if (!*once) return;
        Callback call = std::move(*once);
        *once = nullptr;
        call(path);
    };
    try {
        capture->CaptureThumbnail(AspectRatio::w3h4, width, height, [answer](std::shared_ptr<FileContainer> file) {
            answer(file ? file->GetFilePath() : std::string());
        });
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("CreatorThumbnailCapture: ") + e.what());
        // Does nothing if the renderer had already answered before it threw.
        answer("");
    }
}

} // namespace qv
