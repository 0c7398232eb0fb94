#pragma once
// A moving shot: the camera travels from a start point to an end point over the shot's duration
// (panning right or left, moving forward or back), and runs on over the following indexes until
// the next override.
#include "staging/CameraTypes.h"

#include "manuscript/CameraActionBase.h"

#include <string>

namespace qv {

class MovingCameraAction : public CameraActionBase {
public:
    // World units per second, and the most grid steps of one move.
    static constexpr float MAX_SPEED = 0.2f;
    static constexpr int MAX_DISTANCE = 4;

    MovingCameraAction(std::string positionID, std::string lookatID, CameraTypes cameraType);

    // Adopts cameraDatas when given; otherwise places the shot on the walkable grid of the scene
    // in force at the index. False without a scene, its locations or actors, or its grid, or
    // when the start lies outside the grid: the timeline then puts a default override in its place.
    bool Initialize(InstructionTrack* mainTrack, std::int32_t index, CameraDataList cameraDatas) override;
    void Destroy() override {}
    std::unique_ptr<CameraActionBase> Clone() const override;
    // At the fraction timeOffset / duration of the way, with the start point's view.
    void Select(IPreviewCamera* camera, std::int32_t timeOffset, float fovFactor) override;
    void Play(IPreviewCamera* camera, std::int32_t timeOffset, float fovFactor) override;
    // Half of the remaining way toward where the camera should be now.
    void Update(IPreviewCamera* camera, std::int32_t timeOffset) override;

    const std::string& LocationID() const { return locationID; }
    const std::string& LookatID() const { return lookatID; }
    CameraTypes CameraType() const { return cameraType; }

private:
    // 0..1; 0 for a shot without duration.
    float Fraction(std::int32_t timeOffset) const;
    void Place(IPreviewCamera* camera, std::int32_t timeOffset, float fovFactor);

    std::string locationID;
    std::string lookatID;
    CameraTypes cameraType;
};

} // namespace qv
