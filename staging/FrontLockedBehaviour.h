#pragma once
// The shots of a location that always keeps its own camera: every shot is the scene camera, with
// the field of view opened for narrow aspect ratios.
#include "staging/DefaultCameraBehaviour.h"

namespace qv {

class FrontLockedBehaviour : public DefaultCameraBehaviour {
public:
    static constexpr float MAX_FOV = 55.0f;

    CameraDataList CalculateSceneCamera(const CameraData& sceneCameraData) override;
    CameraDataList CalculateSingleDialogueCamera(const CameraData& sceneCameraData, ActorData& actor) override;
    CameraDataList CalculateTwoCharacterDialogueCamera(const CameraData& sceneCameraData, ActorData& actor,
                                                       ActorData& target) override;
    CameraDataList CalculateActionCamera(const CameraData& sceneCameraData, ActorData& actor, ActorData& target) override;

private:
    static CameraDataList SceneCamera(const CameraData& sceneCameraData);
};

} // namespace qv
