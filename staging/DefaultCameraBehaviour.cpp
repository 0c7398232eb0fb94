/*
 * Computes automatic camera shots from the scene camera and the actors' positions, directions and
 * eye heights. Each actor shot works out a camera position and a look point, lets RayTest pull the
 * position in front of an obstacle, and hands both to PointLookingAt, which derives the rotation
 * and wraps the result in a one-point list. The two-actor shots first build a shared frame, which
 * keeps them on the scene camera's side of the line between the actors. Shots with an actor of
 * another type than Quorvane go to a Dynamic variant, which also weighs the active aspect ratio.
 */
#include "staging/DefaultCameraBehaviour.h"

#include "staging/IActiveCameraSource.h"

#include "engine/Mathf.h"
#include "engine/Object.h"
#include "engine/Quaternion.h"
#include "engine/Transform.h"
#include "host/helpers/MathHelp.h"

#include <array>
#include <cmath>

using engine::Vector3;

namespace qv {

namespace {

// The lens of the close shots, and the widest lens the dynamic variants open to.
float CloseFOV() { return MathHelp::CalculateFieldOfView(0.712f, 50.0f); }
float WideFOV() { return MathHelp::CalculateFieldOfView(1.2f, 20.0f); }
float WidestActionFOV() { return MathHelp::CalculateFieldOfView(1.6f, 10.0f); }

float Remap(float value, float from1, float to1, float from2, float to2) {
    return MathHelp::RemapRange(value, from1, to1, from2, to2);
}

} // namespace

// The fallback of 16/9 makes the Dynamic variants take their landscape branches and the narrowest
// lens.
float DefaultCameraBehaviour::GetActiveRatio() {
    if (IActiveCameraSource* source = IActiveCameraSource::Current()) return source->GetActiveRatio();
    return MIN_FOV_ASPECT;
}

// The range runs backwards, from 1.7778 down to 0.5625, so a narrower picture gets a larger
// weight. For aspect 1.0 the weight is 0.7778 / 1.2153, about 0.64, and the result lies 64 percent
// of the way from minFOV to maxFOV.
float DefaultCameraBehaviour::GetFOVByAspect(float minFOV, float maxFOV, float aspect) {
    return engine::Mathf::Lerp(minFOV, maxFOV, engine::Mathf::InverseLerp(MIN_FOV_ASPECT, MAX_FOV_ASPECT, aspect));
}

// The live object wins over the stored position, since it may have moved; the stored one serves
// while there is no object.
Vector3 DefaultCameraBehaviour::ObjectPosition(const ActorData& actor) {
    const engine::Object* object = actor.ActorObject.Get();
    return object ? object->GetTransform().Position() : actor.Position;
}

// Without a live object the direction is derived from the stored Euler rotation, so shots can be
// computed before the actor is instantiated.
Vector3 DefaultCameraBehaviour::ObjectForward(const ActorData& actor) {
    if (const engine::Object* object = actor.ActorObject.Get()) return object->GetTransform().Forward();
    return engine::Quaternion::Euler(actor.Rotation) * Vector3::Forward();
}

Vector3 DefaultCameraBehaviour::ObjectRight(const ActorData& actor) {
    if (const engine::Object* object = actor.ActorObject.Get()) return object->GetTransform().Right();
    return engine::Quaternion::Euler(actor.Rotation) * Vector3::Right();
}

bool DefaultCameraBehaviour::BothOwnCharacters(const ActorData& actor, const ActorData& target) {
    return actor.Type() == QCDCharacterType::Quorvane && target.Type() == QCDCharacterType::Quorvane;
}

// dA points from the actor through the middle toward the target, and dT from the target back
// toward the actor. The shots use dA to step behind the target.
DefaultCameraBehaviour::TwoActorFrame DefaultCameraBehaviour::MakeTwoActorFrame(const CameraData& sceneCameraData,
                                                                                const ActorData& actor,
                                                                                const ActorData& target) {
    TwoActorFrame frame;
    frame.mid = (actor.Position + target.Position) / 2.0f;
    frame.dA = (frame.mid - ObjectPosition(actor)).Normalized();
    frame.dT = (frame.mid - ObjectPosition(target)).Normalized();
    const Vector3 dC = (sceneCameraData.Position - frame.mid).Normalized();
    const std::array<Vector3, 2> candidates{frame.dA, frame.dT};
    const Vector3 s = MathHelp::DoVectorSorting(candidates);
    frame.side = Vector3::Cross(s, Vector3::Up()).Normalized();
    // The cross product can point to either side of the actors' line, depending on which candidate
    // was picked. Flipping it by the scene camera's direction makes the result the same for both,
    // so the shot does not jump across the line.
    if (Vector3::Dot(dC, frame.side) < 0.0f) frame.side = -frame.side;
    return frame;
}

CameraDataList DefaultCameraBehaviour::SingleList(CameraData point) {
    return std::make_shared<std::vector<CameraData>>(1, point);
}

// The rotation is taken from the position passed in, so callers must apply RayTest first.
CameraDataList DefaultCameraBehaviour::PointLookingAt(const Vector3& position, const Vector3& lookAt, float fov) {
    CameraData point;
    point.Position = position;
    point.Rotation = engine::Quaternion::LookRotation(lookAt - position).EulerAngles();
    point.FOV = fov;
    return SingleList(point);
}

// The ray runs from the look point to the camera, so a hit lies on the same line and nearer to the
// subject. The viewing direction stays the same and the wall ends up behind the camera.
Vector3 DefaultCameraBehaviour::RayTest(const Vector3& lookAt, const Vector3& position) {
    if (auto hit = MathHelp::RayIntersect(lookAt, position)) return *hit;
    return position;
}

CameraDataList DefaultCameraBehaviour::CalculateSceneCamera(const CameraData& sceneCameraData) {
    return SingleList(sceneCameraData);
}

CameraDataList DefaultCameraBehaviour::CalculateSingleDialogueCamera(const CameraData& sceneCameraData, ActorData& actor) {
    if (actor.Type() != QCDCharacterType::Quorvane) return CalculateSingleDialogueCameraDynamic(sceneCameraData, actor);
    const Vector3 p = ObjectPosition(actor);
    const Vector3 f = ObjectForward(actor);
    const Vector3 r = ObjectRight(actor);
    const Vector3 n = (sceneCameraData.Position - p).Normalized();
    // A negative dot product means the scene camera stands behind the actor; the shot then shifts
    // to the actor's right, otherwise to the left.
    const Vector3 side = Vector3::Dot(n, f) < 0.0f ? r : -r;
    const Vector3 e = actor.GetAveragedEyePosition();
    // The camera stands 1.5 in front of the actor and 0.3 to the side. The look point below moves
    // 0.1 to the other side of the eyes, which places the face slightly off centre.
    const Vector3 q = p + 0.3f * side + 1.5f * f + Vector3{0.0f, e.y, 0.0f};
    const Vector3 look = e - SINGLE_CHAR_SIDE_BIAS * side;
    return PointLookingAt(RayTest(look, q), look, CloseFOV());
}

CameraDataList DefaultCameraBehaviour::CalculateSingleDialogueCameraDynamic(const CameraData& sceneCameraData,
                                                                           ActorData& actor) {
    const float aspect = GetActiveRatio();
    const Vector3 p = ObjectPosition(actor);
    const Vector3 f = ObjectForward(actor);
    const Vector3 r = ObjectRight(actor);
    const Vector3 n = (sceneCameraData.Position - p).Normalized();
    const Vector3 side = Vector3::Dot(n, f) < 0.0f ? r : -r;
    const Vector3 e = actor.GetAveragedEyePosition();
    const Vector3 q = p + 0.3f * side + 1.5f * f + Vector3{0.0f, e.y - 0.1f, 0.0f};
    // In portrait the sideways shift shrinks from 0.1 to 0.01, which keeps the face close to the
    // middle of the narrow picture.
    const float k = aspect >= 1.0f ? 0.1f : 0.01f;
    const Vector3 look = e - k * side + Vector3{0.0f, -0.1f, 0.0f};
    return PointLookingAt(RayTest(look, q), look, GetFOVByAspect(CloseFOV(), WideFOV(), aspect));
}

CameraDataList DefaultCameraBehaviour::CalculateTwoCharacterDialogueCamera(const CameraData& sceneCameraData,
                                                                          ActorData& actor, ActorData& target) {
    if (!BothOwnCharacters(actor, target)) {
        return CalculateTwoCharacterDialogueCameraDynamic(sceneCameraData, actor, target);
    }
    const TwoActorFrame frame = MakeTwoActorFrame(sceneCameraData, actor, target);
    const Vector3 eA = actor.GetAveragedEyePosition();
    const float hB = target.GetAveragedEyePosition().y;
    const Vector3 t = ObjectPosition(target);
    // Half the actors' distance, limited so that both mappings below stay within their output
    // ranges.
    const float dist = engine::Mathf::Clamp((frame.mid - t).Magnitude(), 0.1f, 4.0f);
    const float range = Remap(dist, 0.1f, 4.0f, 0.8f, 2.0f);
    // Adding dA moves the camera past the target, away from the actor, so it looks over the
    // target's shoulder. It stands 0.8 behind when the actors are very close and 2.0 behind when
    // half their distance is 4 or more.
    const Vector3 q = t + frame.side + range * frame.dA + Vector3{0.0f, hB, 0.0f};
    const Vector3 r0 = eA - TWO_CHAR_SIDE_BIAS * frame.side;
    const Vector3 rm = frame.mid - 0.5f * frame.side + Vector3{0.0f, (eA.y + hB) / 2.0f, 0.0f};
    // Close together, the look point stays near the speaker's eyes, with weight 0.1. At half
    // distance 4 or more the weight is 1.0 and the camera looks at the point near the middle of
    // the pair.
    const float blend = engine::Mathf::Clamp01(Remap(dist, 0.1f, 4.0f, 0.1f, 1.0f));
    const Vector3 look = r0 + (rm - r0) * blend;
    return PointLookingAt(RayTest(look, q), look, CloseFOV());
}

CameraDataList DefaultCameraBehaviour::CalculateTwoCharacterDialogueCameraDynamic(const CameraData& sceneCameraData,
                                                                                 ActorData& actor, ActorData& target) {
    const float aspect = GetActiveRatio();
    const TwoActorFrame frame = MakeTwoActorFrame(sceneCameraData, actor, target);
    const Vector3 eA = actor.GetAveragedEyePosition();
    const float hB = target.GetAveragedEyePosition().y;
    const Vector3 t = ObjectPosition(target);
    const float dist = engine::Mathf::Clamp((frame.mid - t).Magnitude(), 0.1f, 4.0f);
    const float range = Remap(dist, 0.1f, 4.0f, 0.8f, 2.0f);
    const Vector3 q = t + frame.side + range * frame.dA + Vector3{0.0f, hB, 0.0f};
    const Vector3 rm = frame.mid - 0.5f * frame.side + Vector3{0.0f, (eA.y + hB) / 2.0f, 0.0f};
    // The portrait values: the look point starts at the speaker's eyes without a side shift and
    // moves only a tenth of the way toward the middle, whatever the distance.
    Vector3 r0 = eA;
    float blend = 0.1f;
    if (aspect >= 1.0f) {
        r0 = eA - TWO_CHAR_SIDE_BIAS * frame.side;
        blend = engine::Mathf::Clamp01(Remap(dist, 0.1f, 4.0f, 0.1f, 1.0f));
    }
    const Vector3 look = r0 + (rm - r0) * blend - Vector3{0.0f, 0.1f, 0.0f};
    return PointLookingAt(RayTest(look, q), look, GetFOVByAspect(CloseFOV(), WideFOV(), aspect));
}

CameraDataList DefaultCameraBehaviour::CalculateActionCamera(const CameraData& sceneCameraData, ActorData& actor,
                                                            ActorData& target) {
    if (!BothOwnCharacters(actor, target)) {
        return CalculateTwoCharacterDialogueCameraDynamic(sceneCameraData, actor, target);
    }
    const TwoActorFrame frame = MakeTwoActorFrame(sceneCameraData, actor, target);
    const Vector3 eA = actor.GetAveragedEyePosition();
    const Vector3 eB = target.GetAveragedEyePosition();
    const Vector3 t = ObjectPosition(target);
    const Vector3 g = MathHelp::HalfAngle(frame.side, frame.dA, true);
    const Vector3 q = frame.mid + g + ACTION_SIDE_VIEW_BIAS * frame.side + Vector3{0.0f, eA.y, 0.0f};
    // The look point lies a fifth of the way from the middle to the target, at the mean of both
    // eye heights, so the target gets slightly more weight.
    const Vector3 look = frame.mid + 0.2f * (t - frame.mid) + Vector3{0.0f, (eA.y + eB.y) / 2.0f, 0.0f};
    return PointLookingAt(RayTest(look, q), look, CloseFOV());
}

CameraDataList DefaultCameraBehaviour::CalculateActionCameraDynamic(const CameraData& sceneCameraData, ActorData& actor,
                                                                   ActorData& target) {
    const float aspect = GetActiveRatio();
    const TwoActorFrame frame = MakeTwoActorFrame(sceneCameraData, actor, target);
    const Vector3 eA = actor.GetAveragedEyePosition();
    const Vector3 eB = target.GetAveragedEyePosition();
    const Vector3 t = ObjectPosition(target);
    const Vector3 g = MathHelp::HalfAngle(frame.side, frame.dA, true);
    // Normalizing leaves only the direction, so v alone sets how far the camera stands from the
    // middle.
    const Vector3 h = (ACTION_SIDE_VIEW_BIAS * frame.side + g).Normalized();
    const float hvA = actor.ActorInstance ? actor.ActorInstance->GetHeightValue() : 1.0f;
    const float hvB = target.ActorInstance ? target.ActorInstance->GetHeightValue() : 1.0f;
    const float k = aspect >= 1.0f ? 0.2f : 0.1f;
    const Vector3 look = frame.mid + k * (t - frame.mid) + Vector3{0.0f, (eA.y + eB.y) / 2.0f - 0.1f, 0.0f};
    // With MAX_ACTION_CAMERA_DISTANCE_ADDED at 0 the height difference has no effect: heights 1.0
    // and 0.6 give 0.4 * 0 + 2.3 = 2.3.
    const float v = std::fabs(hvA - hvB) * MAX_ACTION_CAMERA_DISTANCE_ADDED + DEFAULT_ACTION_SHOT_DISTANCE;
    // The camera takes the eye height of the actor with the larger height value; on a tie it takes
    // the target's.
    const float y = hvA > hvB ? eA.y : eB.y;
    const Vector3 q{frame.mid.x + v * h.x, y + frame.mid.y + v * h.y - 0.2f, frame.mid.z + v * h.z};
    return PointLookingAt(RayTest(look, q), look, GetFOVByAspect(CloseFOV(), WidestActionFOV(), aspect));
}

} // namespace qv
