/*
 * Computes one-point camera shots that view the actors from the front. Each dialogue or action
 * shot picks a camera position and a look-at point from the actors' places and eye heights, then
 * turns the difference into a rotation. The fixed variants use FrontFOV directly and need the
 * expected kind of actor; other actors are sent to a dynamic variant, which adapts the field of
 * view to the active aspect ratio. The scene shot keeps the given camera and changes only its
 * field of view.
 */
#include "staging/FrontFacingBehaviour.h"

#include "engine/Quaternion.h"
#include "host/helpers/MathHelp.h"

using engine::Vector3;

namespace qv {

namespace {

// The world's left, whatever the actors' orientation.
constexpr Vector3 WORLD_LEFT{-1.0f, 0.0f, 0.0f};

float FrontFOV() { return MathHelp::CalculateFieldOfView(0.9f, 100.0f); }

// Takes a direction, not a target point: callers subtract the camera position from the look-at
// point first.
CameraData Looking(const Vector3& position, const Vector3& direction, float fov) {
    CameraData point;
    point.Position = position;
    point.Rotation = engine::Quaternion::LookRotation(direction).EulerAngles();
    point.FOV = fov;
    return point;
}

} // namespace

CameraDataList FrontFacingBehaviour::CalculateSceneCamera(const CameraData& sceneCameraData) {
    CameraData point = sceneCameraData;
    point.FOV = GetFOVByAspect(sceneCameraData.FOV, MAX_FOV, GetActiveRatio());
    return SingleList(point);
}

CameraData FrontFacingBehaviour::SinglePoint(ActorData& actor, float fov) {
    const Vector3 p = ObjectPosition(actor);
    const Vector3 f = ObjectForward(actor);
    const Vector3 r = ObjectRight(actor);
    const float ey = actor.GetAveragedEyePosition().y;
    const Vector3 q = p + 3.0f * f + 0.1f * WORLD_LEFT + Vector3{0.0f, ey + 0.2f, 0.0f};
    const Vector3 look = p + 0.1f * r + Vector3{0.0f, ey - 0.2f, 0.0f};
    return Looking(q, look - q, fov);
}

CameraDataList FrontFacingBehaviour::CalculateSingleDialogueCamera(const CameraData& sceneCameraData, ActorData& actor) {
    // The dynamic shot uses the same placement through SinglePoint, so for other actors only the
    // field of view differs.
    if (actor.Type() != QCDCharacterType::Quorvane) return CalculateSingleDialogueCameraDynamic(sceneCameraData, actor);
    return SingleList(SinglePoint(actor, FrontFOV()));
}

CameraDataList FrontFacingBehaviour::CalculateSingleDialogueCameraDynamic(const CameraData& /*sceneCameraData*/,
                                                                         ActorData& actor) {
    return SingleList(SinglePoint(actor, GetFOVByAspect(FrontFOV(), MAX_FOV, GetActiveRatio())));
}

// Heights are based on the mean eye height of the two actors, so the order of the pair does not
// affect them. Eyes at 1.5 and 1.7 give 1.6: the camera is 1.9 above the midpoint's height plus
// any rise of the side vector, and looks at 1.4 above the midpoint.
CameraData FrontFacingBehaviour::TwoCharacterPoint(const CameraData& sceneCameraData, ActorData& actor,
                                                   ActorData& target, float fov) {
    const TwoActorFrame frame = MakeTwoActorFrame(sceneCameraData, actor, target);
    const float a = (actor.GetAveragedEyePosition().y + target.GetAveragedEyePosition().y) / 2.0f;
    const Vector3 q = frame.mid + 4.0f * frame.side + 0.5f * WORLD_LEFT + Vector3{0.0f, a + 0.3f, 0.0f};
    const Vector3 look = frame.mid + Vector3{0.0f, a - 0.2f, 0.0f};
    return Looking(q, look - q, fov);
}

CameraDataList FrontFacingBehaviour::CalculateTwoCharacterDialogueCamera(const CameraData& sceneCameraData,
                                                                        ActorData& actor, ActorData& target) {
    if (!BothOwnCharacters(actor, target)) return CalculateActionCameraDynamic(sceneCameraData, actor, target);
    return SingleList(TwoCharacterPoint(sceneCameraData, actor, target, FrontFOV()));
}

CameraDataList FrontFacingBehaviour::CalculateTwoCharacterDialogueCameraDynamic(const CameraData& sceneCameraData,
                                                                               ActorData& actor, ActorData& target) {
    return SingleList(
        TwoCharacterPoint(sceneCameraData, actor, target, GetFOVByAspect(FrontFOV(), MAX_FOV, GetActiveRatio())));
}

Vector3 FrontFacingBehaviour::ActionDirection(const TwoActorFrame& frame, const ActorData& actor) {
    const Vector3 p = ObjectPosition(actor);
    // Reduces to 0.6 * (p - mid) + 0.4 * side before normalizing, so the direction leans from the
    // side vector towards the given actor. With mid at the origin, side (0, 0, 1) and p (-1, 0, 0)
    // it is (-0.6, 0, 0.4), or about (-0.83, 0, 0.55) at unit length. Swapping actor and target
    // therefore changes the shot.
    const Vector3 d = (0.4f * (frame.mid + frame.side) + 0.6f * p - frame.mid).Normalized();
    return MathHelp::ReflectVector3(frame.side, d);
}

CameraDataList FrontFacingBehaviour::CalculateActionCamera(const CameraData& sceneCameraData, ActorData& actor,
                                                          ActorData& target) {
    if (!BothOwnCharacters(actor, target)) return CalculateActionCameraDynamic(sceneCameraData, actor, target);
    const TwoActorFrame frame = MakeTwoActorFrame(sceneCameraData, actor, target);
    const Vector3 eA = actor.GetAveragedEyePosition();
    const Vector3 eB = target.GetAveragedEyePosition();
    const Vector3 r = ActionDirection(frame, actor);
    // The camera height follows the first actor's eyes alone, while the look-at height uses the
    // mean of both. Eyes at 1.6 and 1.8 put the camera offset at 1.5 and the look-at offset at
    // 1.6.
    const Vector3 q = frame.mid + 3.0f * r + Vector3{0.0f, eA.y - 0.1f, 0.0f};
    const Vector3 look = frame.mid + Vector3{0.0f, (eA.y + eB.y) / 2.0f - 0.1f, 0.0f};
    return SingleList(Looking(q, look - q, FrontFOV()));
}

CameraDataList FrontFacingBehaviour::CalculateActionCameraDynamic(const CameraData& sceneCameraData, ActorData& actor,
                                                                 ActorData& target) {
    const TwoActorFrame frame = MakeTwoActorFrame(sceneCameraData, actor, target);
    const float a = (actor.GetAveragedEyePosition().y + target.GetAveragedEyePosition().y) / 2.0f - 0.1f;
    const Vector3 r = ActionDirection(frame, actor);
    // Only x and z of the reflected direction are used. The height is the mean eye height less
    // 0.1, taken as it is, without adding the midpoint's height as the fixed variant does.
    const Vector3 q{frame.mid.x + 3.0f * r.x, a, frame.mid.z + 3.0f * r.z};
    // Level view: the direction's height is the midpoint's own height, not relative to the camera.
    const Vector3 direction{frame.mid.x - q.x, frame.mid.y, frame.mid.z - q.z};
    return SingleList(Looking(q, direction, GetFOVByAspect(FrontFOV(), MAX_FOV, GetActiveRatio())));
}

} // namespace qv
