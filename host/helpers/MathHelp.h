#pragma once
// Time conversion, tolerant comparisons and camera geometry. Vector3Equals and FloatNearlyEqual
// have an unusual sense that callers rely on; read their comments.
#include "engine/Matrix4x4.h"
#include "engine/Quaternion.h"
#include "engine/Ray.h"
#include "engine/Vector3.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace engine {
class Transform;
}

namespace qv {

class MathHelp {
public:
    // seconds * 1000 in single precision, rounded to nearest, halves to even (0.5 s -> 500).
    static int32_t ConvertTimeToMS(float seconds);
    static float ConvertTimeFromMS(int32_t milliseconds);

    // Relative comparison |a-b| / (|a|+|b|) < epsilon. Zero is never nearly equal to a non-zero
    // value for a positive epsilon. NaN is nearly equal to nothing.
    static bool FloatNearlyEqual(float a, float b, double epsilon);
    static bool Vector3NearlyEqual(const engine::Vector3& a, const engine::Vector3& b, float epsilon);
    // True when the vectors DIFFER: their squared distance is above epsilon. Camera actions use it
    // to tell that a camera moved.
    static bool Vector3Equals(const engine::Vector3& a, const engine::Vector3& b, float epsilon);

    static float RemapRange(float value, float from1, float to1, float from2, float to2);
    static engine::Vector3 HalfAngle(const engine::Vector3& first, const engine::Vector3& second, bool normalize);
    // The element with the largest x+y+z above 0, earliest on a tie; zero when none qualifies.
    static engine::Vector3 DoVectorSorting(std::span<const engine::Vector3> vectors);
    static engine::Vector3 ReflectVector3(const engine::Vector3& normal, const engine::Vector3& input);
    // Degrees. The focal length cancels out: the result is 2*atan(h/4), which the shots are tuned to.
    static float CalculateFieldOfView(float apertureHeight, float focalLength);
    // Signed angle from the actor's forward to the position, positive to the right. With normalize
    // and a clamp (minimum, maximum) the angle is clamped and divided by |minimum|.
    static float CalculateActorPolarAngle(const engine::Transform* firstActor, const engine::Vector3& position,
                                          bool normalize,
                                          std::optional<std::pair<float, float>> clamp = std::nullopt);
    static float FindVerticalDirection(const engine::Vector3& start, const engine::Vector3& stop);
    // The first hit of a ray from start towards final, no further than final.
    static std::optional<engine::Vector3> RayIntersect(const engine::Vector3& start, const engine::Vector3& final);
    // The rotation part of m; not normalized.
    static engine::Quaternion AngleAxisToQuaternion(const engine::Matrix4x4& m);

    static engine::Vector3 RoundOfVector3(const engine::Vector3& vector, int digits);
    static engine::Vector3 AverageVector3(std::span<const engine::Vector3> vectors);
    static std::vector<engine::Vector3> IncrementArrayChannel(std::span<const engine::Vector3> vectors,
                                                              const engine::Vector3& axis, float amount);
    static float FindHorizontalDirection(const engine::Transform& start, const engine::Transform& stop);
    static bool IsQuaternionNone(const engine::Quaternion& q);

    // Replaces the scene's ray cast, (ray, maximum distance) -> hit point, which is the engine's
    // physics (the colliders of the current scene); nullptr restores it.
    using RaycastFn = std::function<std::optional<engine::Vector3>(const engine::Ray&, float)>;
    static void SetRaycast(RaycastFn raycast);
};

} // namespace qv
