/*
 * Extends the transform store with a camera's viewport and background colour, saved at
 * construction and written back on the first Dispose. A null camera gives an empty store.
 */
#include "avatar/stores/CameraStateStore.h"

namespace qv {

CameraStateStore::CameraStateStore(engine::Camera* camera, bool reset)
    : TransformStore(camera ? &camera->GetTransform() : nullptr, reset), _camera(camera) {
    if (camera == nullptr) return;
    originalRect = camera->ViewportRect();
    originalBackgroundColor = camera->BackgroundColor();
    if (reset) {
        camera->SetViewportRect(engine::Rect(0, 0, 1, 1));
        camera->SetBackgroundColor(engine::Color(0, 0, 0, 0));
    }
}

CameraStateStore::~CameraStateStore() { CameraStateStore::Dispose(); }

void CameraStateStore::Dispose() {
    TransformStore::Dispose();
    // The base call above has already set closed_, so this class needs its own flag to restore
    // once.
    if (cameraClosed_) return;
    cameraClosed_ = true;
    if (engine::Camera* camera = _camera.Get()) {
        camera->SetViewportRect(originalRect);
        camera->SetBackgroundColor(originalBackgroundColor);
    }
}

} // namespace qv
