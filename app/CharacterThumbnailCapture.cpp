/*
 * Places the preview and capture cameras and has the CaptureRenderer take a thumbnail, whose file
 * path goes to the caller's callback.
 */
#include "app/CharacterThumbnailCapture.h"

#include "engine/Log.h"
#include "engine/Camera.h"
#include "engine/Transform.h"
#include "render/CaptureRenderer.h"
#include "render/FileContainer.h"
#include "render/PreviewRenderer.h"

namespace qv {

void CharacterThumbnailCapture::PlaceCameras(const engine::Vector3& position, const engine::Quaternion& rotation) {
    for (PreviewRenderer* renderer : {PreviewRenderer::Instance(), static_cast<PreviewRenderer*>(CaptureRenderer::Instance())}) {
        // Either renderer, or its camera, may be absent; the other one is still placed.
        if (!renderer) continue;
        if (engine::Transform* camera = renderer->CameraTransform()) {
            camera->SetPosition(position);
            camera->SetRotation(rotation);
        }
    }
}

void CharacterThumbnailCapture::CaptureThumbnail(int width, int height, Callback callback) {
    CaptureRenderer* capture = CaptureRenderer::Instance();
    if (!capture) {
        engine::Log::Error("Character thumbnail: there is no capture renderer");
        // An empty path stands for failure, here and when the capture yields no file. In this
        // branch the callback runs before CaptureThumbnail returns.
        callback("");
        return;
    }
    capture->CaptureThumbnail(AspectRatio::w3h4, width, height, [callback](std::shared_ptr<FileContainer> file) {
        callback(file ? file->GetFilePath() : std::string());
    });
}

} // namespace qv
