#pragma once
// A wide shot: the camera stands a few cells from the actors' centre, diagonally onward from the
// speaker and toward the scene camera's side, and keeps that view until the next override.
#include "manuscript/CameraActionBase.h"

namespace qv {

class WideShotCameraAction : public CameraActionBase {
public:
    WideShotCameraAction();

    // Adopts cameraDatas when given; otherwise places the shot on the walkable grid of the scene
    // in force at the index. False without a scene, its locations or actors, or its grid, or
    // when the start lies outside the grid: the timeline then puts a default override in its place.
    bool Initialize(InstructionTrack* mainTrack, std::int32_t index, CameraDataList cameraDatas) override;
    void Destroy() override {}
    std::unique_ptr<CameraActionBase> Clone() const override;
    void Select(IPreviewCamera* camera, std::int32_t timeOffset, float fovFactor) override;
    void Play(IPreviewCamera* camera, std::int32_t timeOffset, float fovFactor) override;
};

} // namespace qv
