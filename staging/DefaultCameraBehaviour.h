#pragma once
// The automatic shots of a location: the establishing shot, the shot of a line spoken with one
// actor or two, and the shot of an action between two actors. The default computation frames a
// speaker from in front or over the listener's shoulder and keeps the camera in front of walls.
// The Dynamic variants are used for actors that are not the application's own characters; they
// adapt to the aspect ratio. No state: every call reads the scene camera, the actors and the
// active camera's aspect ratio as they are then.
#include "staging/ActorData.h"

#include "manuscript/CameraActionBase.h"
#include "content/CameraData.h"

#include "engine/Vector3.h"

namespace qv {

class DefaultCameraBehaviour {
public:
    static constexpr float MAX_ACTION_CAMERA_DISTANCE_ADDED = 0.0f;
    static constexpr float ACTION_SIDE_VIEW_BIAS = 1.3f;
    static constexpr float DEFAULT_ACTION_SHOT_DISTANCE = 2.3f;
    static constexpr float TWO_CHAR_SIDE_BIAS = 0.2f;
    static constexpr float SINGLE_CHAR_SIDE_BIAS = 0.1f;
    // Portrait 9/16 takes the widest field of view, landscape 16/9 the narrowest.
    static constexpr float MAX_FOV_ASPECT = 0.5625f;
    static constexpr float MIN_FOV_ASPECT = 1.7777778f;

    virtual ~DefaultCameraBehaviour() = default;

    // Virtual operations, in slot order; each returns a new list holding one point.
    virtual CameraDataList CalculateSceneCamera(const CameraData& sceneCameraData);
    virtual CameraDataList CalculateSingleDialogueCameraDynamic(const CameraData& sceneCameraData, ActorData& actor);
    virtual CameraDataList CalculateSingleDialogueCamera(const CameraData& sceneCameraData, ActorData& actor);
    virtual CameraDataList CalculateTwoCharacterDialogueCamera(const CameraData& sceneCameraData, ActorData& actor,
                                                               ActorData& target);
    virtual CameraDataList CalculateTwoCharacterDialogueCameraDynamic(const CameraData& sceneCameraData,
                                                                      ActorData& actor, ActorData& target);
    virtual CameraDataList CalculateActionCamera(const CameraData& sceneCameraData, ActorData& actor, ActorData& target);
    virtual CameraDataList CalculateActionCameraDynamic(const CameraData& sceneCameraData, ActorData& actor,
                                                        ActorData& target);

    // The active camera's width / height; 16/9 while no renderer provides one.
    static float GetActiveRatio();
    // minFOV at 16/9 and wider, maxFOV at 9/16 and narrower, linear in between.
    static float GetFOVByAspect(float minFOV, float maxFOV, float aspect);

protected:
    // The geometry the two-actor shots share.
    struct TwoActorFrame {
        engine::Vector3 mid;
        engine::Vector3 dA;
        engine::Vector3 dT;
        // Across the line of the two actors, toward the scene camera's side.
        engine::Vector3 side;
    };
    static TwoActorFrame MakeTwoActorFrame(const CameraData& sceneCameraData, const ActorData& actor,
                                           const ActorData& target);
    static engine::Vector3 ObjectPosition(const ActorData& actor);
    static engine::Vector3 ObjectForward(const ActorData& actor);
    static engine::Vector3 ObjectRight(const ActorData& actor);
    static bool BothOwnCharacters(const ActorData& actor, const ActorData& target);
    // A point at position looking from it toward lookAt.
    static CameraDataList PointLookingAt(const engine::Vector3& position, const engine::Vector3& lookAt, float fov);
    // Moves position to the first collider surface between lookAt and position.
    static engine::Vector3 RayTest(const engine::Vector3& lookAt, const engine::Vector3& position);
    static CameraDataList SingleList(CameraData point);
};

} // namespace qv
