#pragma once
// The shots of a location filmed from the front: the camera stays in front of the actors, with
// a small offset along the world's left, and no wall test.
#include "staging/DefaultCameraBehaviour.h"

namespace qv {

class FrontFacingBehaviour : public DefaultCameraBehaviour {
public:
    static constexpr float MAX_FOV = 55.0f;

    CameraDataList CalculateSceneCamera(const CameraData& sceneCameraData) override;
    CameraDataList CalculateSingleDialogueCameraDynamic(const CameraData& sceneCameraData, ActorData& actor) override;
    CameraDataList CalculateSingleDialogueCamera(const CameraData& sceneCameraData, ActorData& actor) override;
    // Other kinds of actor get the dynamic action shot.
    CameraDataList CalculateTwoCharacterDialogueCamera(const CameraData& sceneCameraData, ActorData& actor,
                                                       ActorData& target) override;
    CameraDataList CalculateTwoCharacterDialogueCameraDynamic(const CameraData& sceneCameraData, ActorData& actor,
                                                              ActorData& target) override;
    CameraDataList CalculateActionCamera(const CameraData& sceneCameraData, ActorData& actor, ActorData& target) override;
    CameraDataList CalculateActionCameraDynamic(const CameraData& sceneCameraData, ActorData& actor,
                                                ActorData& target) override;

private:
    static CameraData SinglePoint(ActorData& actor, float fov);
    static CameraData TwoCharacterPoint(const CameraData& sceneCameraData, ActorData& actor, ActorData& target, float fov);
    // The view direction of the action shots, mirrored about the side direction.
    static engine::Vector3 ActionDirection(const TwoActorFrame& frame, const ActorData& actor);
};

} // namespace qv
