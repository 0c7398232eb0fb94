#pragma once
// Shows the instruction's automatic shot and imposes a playing time of 0: a scene with it shows no
// establishing shot. It never counts as initialised, so every pass adopts fresh default data.
#include "manuscript/CameraActionBase.h"

namespace qv {

class SkipCameraAction : public CameraActionBase {
public:
    SkipCameraAction();

    bool Initialize(InstructionTrack* mainTrack, std::int32_t index, CameraDataList cameraDatas) override;
    void Destroy() override {}
    std::unique_ptr<CameraActionBase> Clone() const override;
    void Select(IPreviewCamera* camera, std::int32_t timeOffset, float fovFactor) override;
    void Play(IPreviewCamera* camera, std::int32_t timeOffset, float fovFactor) override;
};

} // namespace qv
