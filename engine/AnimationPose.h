#pragma once
// The machinery under clips and the animator: the properties a set of clips drives (a layout of
// slots), a pose of values with a weight per slot and channel, clips bound to slots, and the
// blends between poses. Buffers are sized once per layout, so sampling and blending allocate nothing.
#include "engine/AnimationClip.h"
#include "engine/Quaternion.h"
#include "engine/Ref.h"
#include "engine/Vector3.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class HumanoidRetargeter;

namespace anim {

enum Channel : std::uint8_t { kPosition = 1, kRotation = 2, kScale = 4 };

// Bound targets are held weakly: a layout may outlive them while its animator is off.
struct TransformSlot {
    Ref<Transform> transform;
    std::uint8_t channels = 0;
    // Values of the unanimated pose, captured when the slot was made.
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::One();
    // A bone of a retargeter's source skeleton rather than a transform; -1 for a transform.
    int sourceBone = -1;
};

struct FloatSlot {
    Ref<Object> object;
    AnimatedFloatTarget* target = nullptr;
    int handle = -1;
    float value = 0.0f;
};

class PoseLayout {
public:
    std::vector<TransformSlot> transforms;
    std::vector<FloatSlot> floats;

    int TransformSlotFor(Transform& transform);
    int SourceBoneSlotFor(const HumanoidRetargeter& retargeter, int sourceBone);
    int FloatSlotFor(Object& object, AnimatedFloatTarget& target, int handle);
    void Clear() {
        transforms.clear();
        floats.clear();
    }
    // True when a bound object was destroyed since the layout was made.
    bool HasDestroyedTargets() const;
    // Writes a pose to the bound properties (only the channels some clip drives).
    void Write(const struct Pose& pose) const;
};

struct Pose {
    std::vector<Vector3> position;
    std::vector<Quaternion> rotation;
    std::vector<Vector3> scale;
    std::vector<float> floats;
    std::vector<float> wPosition, wRotation, wScale, wFloat;

    // Sizes the buffers for the layout; values become the layout's defaults, weights 0.
    void Reset(const PoseLayout& layout);
    void CopyFrom(const Pose& other);
};

struct CurveBinding {
    int slot = -1;
    CurveTarget target = CurveTarget::Float;
};

// One clip bound to the slots of a layout below a root transform.
struct ClipBinding {
    const AnimationClip* clip = nullptr;
    std::vector<CurveBinding> curves;
    std::vector<int> rotationSlots;

    // With a retargeter, transform curves bind to its source skeleton's bones by path; float
    // curves always bind below root.
    void Bind(const AnimationClip& clip, Transform& root, PoseLayout& layout, const HumanoidRetargeter* retargeter = nullptr);
    // Writes the clip's values at clipTime (already wrapped) into pose, with weight 1.
    void Sample(float clipTime, Pose& pose) const;
};

// a = a blended toward b by t; a channel only one pose drives keeps that pose's value, its
// weight scaled, so a motion fades in or out rather than toward the default pose.
void Blend(Pose& a, const Pose& b, float t);
// pose becomes its difference from ref (positions, scales and floats subtracted, rotations
// relative to ref's).
void ToDelta(Pose& pose, const Pose& ref);
// Masks are one flag per transform or float slot; nullptr includes every slot.
void ApplyOverride(Pose& result, const Pose& layer, float weight, const std::vector<std::uint8_t>* transformMask,
                   const std::vector<std::uint8_t>* floatMask);
void ApplyAdditive(Pose& result, const Pose& delta, float weight, const std::vector<std::uint8_t>* transformMask,
                   const std::vector<std::uint8_t>* floatMask);

} // namespace anim
} // namespace engine
