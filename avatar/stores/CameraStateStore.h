#pragma once
// A transform store over a camera's transform that also records its viewport and background.
#include "avatar/stores/TransformStore.h"
#include "engine/Camera.h"
#include "engine/Color.h"
#include "engine/Rect.h"
#include "engine/Ref.h"

namespace qv {

class CameraStateStore : public TransformStore {
public:
    CameraStateStore(engine::Camera* camera, bool reset);
    ~CameraStateStore() override;
    void Dispose() override;

private:
    engine::Ref<engine::Camera> _camera;
    engine::Rect originalRect;
    engine::Color originalBackgroundColor;
    bool cameraClosed_ = false;
};

} // namespace qv
