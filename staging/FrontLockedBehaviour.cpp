/*
 * Answers scene, dialogue and action requests alike with a copy of the scene camera. All four
 * overrides go through SceneCamera and ignore the actors, so position and rotation never depend on
 * who is in the shot.
 */
#include "staging/FrontLockedBehaviour.h"

namespace qv {

CameraDataList FrontLockedBehaviour::SceneCamera(const CameraData& sceneCameraData) {
    CameraData point = sceneCameraData;
    // Computed from the incoming field of view on each call, so repeated shots do not accumulate
    // the adjustment.
    point.FOV = GetFOVByAspect(sceneCameraData.FOV, MAX_FOV, GetActiveRatio());
    return SingleList(point);
}

CameraDataList FrontLockedBehaviour::CalculateSceneCamera(const CameraData& sceneCameraData) {
    return SceneCamera(sceneCameraData);
}

CameraDataList FrontLockedBehaviour::CalculateSingleDialogueCamera(const CameraData& sceneCameraData, ActorData& /*actor*/) {
    return SceneCamera(sceneCameraData);
}

CameraDataList FrontLockedBehaviour::CalculateTwoCharacterDialogueCamera(const CameraData& sceneCameraData,
                                                                        ActorData& /*actor*/, ActorData& /*target*/) {
    return SceneCamera(sceneCameraData);
}

CameraDataList FrontLockedBehaviour::CalculateActionCamera(const CameraData& sceneCameraData, ActorData& /*actor*/,
                                                          ActorData& /*target*/) {
    return SceneCamera(sceneCameraData);
}

} // namespace qv
