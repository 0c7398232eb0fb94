#pragma once
// A still shot: the camera stands at one scene location and looks at another, and keeps that
// view over the following indexes until the next override.
#include "manuscript/CameraActionBase.h"

#include <string>

namespace qv {

class StillCameraAction : public CameraActionBase {
public:
    StillCameraAction(std::string positionID, std::string lookatID);

    // Adopts cameraDatas when given; otherwise places the shot on the walkable grid of the scene
    // in force at the index. False without a scene, its locations or actors, or its grid, or
    // when the start lies outside the grid: the timeline then puts a default override in its place.
    bool Initialize(InstructionTrack* mainTrack, std::int32_t index, CameraDataList cameraDatas) override;
    void Destroy() override {}
    std::unique_ptr<CameraActionBase> Clone() const override;
    void Select(IPreviewCamera* camera, std::int32_t timeOffset, float fovFactor) override;
    void Play(IPreviewCamera* camera, std::int32_t timeOffset, float fovFactor) override;

    const std::string& LocationID() const { return locationID; }
    const std::string& LookatID() const { return lookatID; }

private:
    std::string locationID;
    std::string lookatID;
};

} // namespace qv
