#pragma once
// Shows the instruction's automatic shot (one point). As an override it keeps that shot over the
// following indexes for its duration.
#include "manuscript/CameraActionBase.h"

namespace qv {

class DefaultCameraAction : public CameraActionBase {
public:
    explicit DefaultCameraAction(bool isOverride);

    // Adopts cameraDatas, even none.
    bool Initialize(InstructionTrack* mainTrack, std::int32_t index, CameraDataList cameraDatas) override;
    void Destroy() override {}
    std::unique_ptr<CameraActionBase> Clone() const override;
    // Without points it shows the previous valid action's selection.
    void Select(IPreviewCamera* camera, std::int32_t timeOffset, float fovFactor) override;
    void Play(IPreviewCamera* camera, std::int32_t timeOffset, float fovFactor) override;
};

} // namespace qv
