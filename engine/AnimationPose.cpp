/*
 * Turns clips into poses and poses into property values. Binding a clip gives each property it can
 * reach a slot in a shared layout, which also remembers the value found there before animation. A
 * pose has parallel arrays indexed by those slots, so it must be Reset against the layout after
 * the last slot is added and before a clip is sampled into it. Sampled poses are then mixed with
 * Blend, turned into differences with ToDelta, or laid over a result by the two Apply functions,
 * and Write finally sends the result to the objects. The weight per slot and channel tells driven
 * values from mere defaults throughout.
 */
#include "engine/AnimationPose.h"

#include "engine/HumanoidRetargeter.h"
#include "engine/Object.h"
#include "engine/Transform.h"

#include <algorithm>

namespace engine::anim {

namespace {

std::uint8_t ChannelOf(CurveTarget target) {
    switch (target) {
    case CurveTarget::PositionX: case CurveTarget::PositionY: case CurveTarget::PositionZ: return kPosition;
    case CurveTarget::RotationX: case CurveTarget::RotationY: case CurveTarget::RotationZ: case CurveTarget::RotationW:
        return kRotation;
    case CurveTarget::ScaleX: case CurveTarget::ScaleY: case CurveTarget::ScaleZ: return kScale;
    case CurveTarget::Float: break;
    }
    return 0;
}

Quaternion NlerpShortest(const Quaternion& a, const Quaternion& b, float t) { return Quaternion::LerpUnclamped(a, b, t); }

// No mask includes every slot, while a mask shorter than the slot list excludes the slots past its
// end.
bool Included(const std::vector<std::uint8_t>* mask, std::size_t i) { return !mask || (i < mask->size() && (*mask)[i]); }

} // namespace

// Returns the existing slot if the transform has one, so clips driving the same transform share
// it. A new slot captures the current local values as defaults, so the transform must not be
// showing an animated pose at that moment.
int PoseLayout::TransformSlotFor(Transform& transform) {
    for (std::size_t i = 0; i < transforms.size(); ++i) {
        if (transforms[i].transform == &transform) return static_cast<int>(i);
    }
    TransformSlot slot;
    slot.transform = &transform;
    slot.position = transform.LocalPosition();
    slot.rotation = transform.LocalRotation();
    slot.scale = transform.LocalScale();
    transforms.push_back(slot);
    return static_cast<int>(transforms.size() - 1);
}

// sourceBone must be a valid index, not -1: slots for real transforms hold -1 and would match it.
// Defaults come from the skeleton's own bone values, as there is no transform to read.
int PoseLayout::SourceBoneSlotFor(const HumanoidRetargeter& retargeter, int sourceBone) {
    for (std::size_t i = 0; i < transforms.size(); ++i) {
        if (transforms[i].sourceBone == sourceBone) return static_cast<int>(i);
    }
    const auto& bone = retargeter.SourceBones()[static_cast<std::size_t>(sourceBone)];
    TransformSlot slot;
    slot.sourceBone = sourceBone;
    slot.position = bone.position;
    slot.rotation = bone.rotation;
    slot.scale = bone.scale;
    transforms.push_back(slot);
    return static_cast<int>(transforms.size() - 1);
}

// The component and the handle together identify a slot, since one component may expose several
// properties. The current value is read as the default.
int PoseLayout::FloatSlotFor(Object& object, AnimatedFloatTarget& target, int handle) {
    for (std::size_t i = 0; i < floats.size(); ++i) {
        if (floats[i].target == &target && floats[i].handle == handle) return static_cast<int>(i);
    }
    floats.push_back({&object, &target, handle, target.GetAnimatedFloat(handle)});
    return static_cast<int>(floats.size() - 1);
}

bool PoseLayout::HasDestroyedTargets() const {
    for (const auto& s : transforms) {
        // Source bone slots have no transform by design, so an empty reference there does not mean
        // destruction.
        if (s.sourceBone < 0 && !s.transform) return true;
    }
    for (const auto& s : floats) {
        if (!s.object) return true;
    }
    return false;
}

// The pose must have been sized for this layout, as slots index straight into it. Slots whose
// transform is gone, and source bone slots, are passed over.
void PoseLayout::Write(const Pose& pose) const {
    for (std::size_t i = 0; i < transforms.size(); ++i) {
        const TransformSlot& s = transforms[i];
        Transform* t = s.transform.Get();
        if (!t) continue;
        // Channels that no clip drives are left alone, so other code can move them without being
        // overwritten by the default.
        if (s.channels & kPosition) t->SetLocalPosition(pose.position[i]);
        if (s.channels & kRotation) t->SetLocalRotation(pose.rotation[i]);
        if (s.channels & kScale) t->SetLocalScale(pose.scale[i]);
    }
    for (std::size_t i = 0; i < floats.size(); ++i) {
        if (floats[i].object) floats[i].target->SetAnimatedFloat(floats[i].handle, pose.floats[i]);
    }
}

// Starting from the defaults matters to sampling: a clip that drives only localPosition.x leaves y
// and z at the values captured in the layout.
void Pose::Reset(const PoseLayout& layout) {
    std::size_t n = layout.transforms.size(), f = layout.floats.size();
    position.resize(n);
    rotation.resize(n);
    scale.resize(n);
    wPosition.assign(n, 0.0f);
    wRotation.assign(n, 0.0f);
    wScale.assign(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        position[i] = layout.transforms[i].position;
        rotation[i] = layout.transforms[i].rotation;
        scale[i] = layout.transforms[i].scale;
    }
    floats.resize(f);
    wFloat.assign(f, 0.0f);
    for (std::size_t i = 0; i < f; ++i) floats[i] = layout.floats[i].value;
}

void Pose::CopyFrom(const Pose& o) {
    // Same sizes after the first copy: assign reuses the buffers.
    position.assign(o.position.begin(), o.position.end());
    rotation.assign(o.rotation.begin(), o.rotation.end());
    scale.assign(o.scale.begin(), o.scale.end());
    floats.assign(o.floats.begin(), o.floats.end());
    wPosition.assign(o.wPosition.begin(), o.wPosition.end());
    wRotation.assign(o.wRotation.begin(), o.wRotation.end());
    wScale.assign(o.wScale.begin(), o.wScale.end());
    wFloat.assign(o.wFloat.begin(), o.wFloat.end());
}

// Resolves each curve's path and property to a slot once, so that sampling needs no lookups. Only
// the clip's address is kept, so the clip must outlive the binding, and its curve list must not
// change, because curves are matched by index.
void ClipBinding::Bind(const AnimationClip& c, Transform& root, PoseLayout& layout, const HumanoidRetargeter* retargeter) {
    clip = &c;
    curves.clear();
    rotationSlots.clear();
    for (const ClipCurve& curve : c.Curves()) {
        CurveBinding b;
        b.target = curve.target;
        Transform* t = curve.path.empty() ? &root : root.Find(curve.path);
        const int sourceBone = retargeter && curve.target != CurveTarget::Float ? retargeter->FindSourceBone(curve.path) : -1;
        // With a retargeter, a transform curve whose path is not a source bone stays unbound; it
        // does not fall back to the transform found under root.
        if (retargeter && curve.target != CurveTarget::Float) {
            if (sourceBone >= 0) {
                b.slot = layout.SourceBoneSlotFor(*retargeter, sourceBone);
                layout.transforms[static_cast<std::size_t>(b.slot)].channels |= ChannelOf(curve.target);
                // The four component curves of a rotation share one slot, which is listed once so
                // that it is normalised once.
                if (ChannelOf(curve.target) == kRotation &&
                    std::find(rotationSlots.begin(), rotationSlots.end(), b.slot) == rotationSlots.end()) {
                    rotationSlots.push_back(b.slot);
                }
            }
        } else if (t) {
            if (curve.target == CurveTarget::Float) {
                int handle = -1;
                if (AnimatedFloatTarget* target = FindAnimatedFloatTarget(t->GetObject(), curve.property, handle)) {
                    b.slot = layout.FloatSlotFor(t->GetObject(), *target, handle);
                }
            } else {
                b.slot = layout.TransformSlotFor(*t);
                layout.transforms[static_cast<std::size_t>(b.slot)].channels |= ChannelOf(curve.target);
                if (ChannelOf(curve.target) == kRotation &&
                    std::find(rotationSlots.begin(), rotationSlots.end(), b.slot) == rotationSlots.end()) {
                    rotationSlots.push_back(b.slot);
                }
            }
        }
        // Unbound curves are added too, with slot -1, to keep this list parallel to the clip's
        // curves.
        curves.push_back(b);
    }
}

// Each curve writes a single component but marks its whole channel as driven. The other components
// keep what the pose held before, so the caller resets the pose first.
void ClipBinding::Sample(float clipTime, Pose& pose) const {
    const auto& src = clip->Curves();
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const CurveBinding& b = curves[i];
        if (b.slot < 0) continue;
        auto s = static_cast<std::size_t>(b.slot);
        float v = src[i].curve.Evaluate(clipTime);
        switch (b.target) {
        case CurveTarget::PositionX: pose.position[s].x = v; pose.wPosition[s] = 1.0f; break;
        case CurveTarget::PositionY: pose.position[s].y = v; pose.wPosition[s] = 1.0f; break;
        case CurveTarget::PositionZ: pose.position[s].z = v; pose.wPosition[s] = 1.0f; break;
        case CurveTarget::RotationX: pose.rotation[s].x = v; pose.wRotation[s] = 1.0f; break;
        case CurveTarget::RotationY: pose.rotation[s].y = v; pose.wRotation[s] = 1.0f; break;
        case CurveTarget::RotationZ: pose.rotation[s].z = v; pose.wRotation[s] = 1.0f; break;
        case CurveTarget::RotationW: pose.rotation[s].w = v; pose.wRotation[s] = 1.0f; break;
        case CurveTarget::ScaleX: pose.scale[s].x = v; pose.wScale[s] = 1.0f; break;
        case CurveTarget::ScaleY: pose.scale[s].y = v; pose.wScale[s] = 1.0f; break;
        case CurveTarget::ScaleZ: pose.scale[s].z = v; pose.wScale[s] = 1.0f; break;
        case CurveTarget::Float: pose.floats[s] = v; pose.wFloat[s] = 1.0f; break;
        }
    }
    // Components are interpolated separately and rarely form a unit quaternion, so this waits
    // until they are all written. A length near zero has no direction to keep and becomes the
    // identity.
    for (int s : rotationSlots) {
        Quaternion& q = pose.rotation[static_cast<std::size_t>(s)];
        float len2 = Quaternion::Dot(q, q);
        q = len2 > 1e-12f ? Quaternion::Normalize(q) : Quaternion::Identity();
    }
}

void Blend(Pose& a, const Pose& b, float t) {
    // Mixes the weights and returns how far the value should move toward b, or -1 to leave it as
    // it is. With both weights 1, the factor is t. With wa = 1, wb = 0 and t = 0.25, the factor is
    // 0 and the weight drops to 0.75; with wa = 0 and wb = 1 it is 1 and the weight becomes 0.25.
    auto mix = [t](float& wa, float wb) {
        float w = wa * (1.0f - t) + wb * t;
        if (w <= 0.0f) return -1.0f;
        float f = wb * t / w;
        wa = w;
        return f;
    };
    for (std::size_t i = 0; i < a.position.size(); ++i) {
        if (float f = mix(a.wPosition[i], b.wPosition[i]); f >= 0.0f)
            a.position[i] = Vector3::LerpUnclamped(a.position[i], b.position[i], f);
        if (float f = mix(a.wRotation[i], b.wRotation[i]); f >= 0.0f)
            a.rotation[i] = NlerpShortest(a.rotation[i], b.rotation[i], f);
        if (float f = mix(a.wScale[i], b.wScale[i]); f >= 0.0f)
            a.scale[i] = Vector3::LerpUnclamped(a.scale[i], b.scale[i], f);
    }
    for (std::size_t i = 0; i < a.floats.size(); ++i) {
        if (float f = mix(a.wFloat[i], b.wFloat[i]); f >= 0.0f) a.floats[i] = a.floats[i] + (b.floats[i] - a.floats[i]) * f;
    }
}

// Both poses must come from the same layout. Weights stay as they were, so ApplyAdditive still
// knows which channels are driven; undriven ones hold the default in both poses and cancel out.
void ToDelta(Pose& pose, const Pose& ref) {
    for (std::size_t i = 0; i < pose.position.size(); ++i) {
        pose.position[i] -= ref.position[i];
        // The inverse stands on the left because ApplyAdditive multiplies the delta on the right:
        // ref * (inverse(ref) * pose) gives pose back at full weight.
        pose.rotation[i] = (ref.rotation[i].Inverse() * pose.rotation[i]).Normalized();
        pose.scale[i] -= ref.scale[i];
    }
    for (std::size_t i = 0; i < pose.floats.size(); ++i) pose.floats[i] -= ref.floats[i];
}

void ApplyOverride(Pose& result, const Pose& layer, float weight, const std::vector<std::uint8_t>* transformMask,
                   const std::vector<std::uint8_t>* floatMask) {
    for (std::size_t i = 0; i < result.position.size(); ++i) {
        if (!Included(transformMask, i)) continue;
        // Layer weight and channel weight multiply: 0.5 and 0.5 move a value of 0 toward 10 by a
        // quarter, to 2.5. An undriven channel has weight 0 and lets the layers below show
        // through.
        if (float f = weight * layer.wPosition[i]; f > 0.0f)
            result.position[i] = Vector3::LerpUnclamped(result.position[i], layer.position[i], f);
        if (float f = weight * layer.wRotation[i]; f > 0.0f)
            result.rotation[i] = NlerpShortest(result.rotation[i], layer.rotation[i], f);
        if (float f = weight * layer.wScale[i]; f > 0.0f)
            result.scale[i] = Vector3::LerpUnclamped(result.scale[i], layer.scale[i], f);
    }
    for (std::size_t i = 0; i < result.floats.size(); ++i) {
        if (!Included(floatMask, i)) continue;
        if (float f = weight * layer.wFloat[i]; f > 0.0f) result.floats[i] += (layer.floats[i] - result.floats[i]) * f;
    }
}

// Adds a pose made by ToDelta. A position of 5 against a reference of 3 is a delta of 2, which at
// weight 0.5 adds 1.
void ApplyAdditive(Pose& result, const Pose& delta, float weight, const std::vector<std::uint8_t>* transformMask,
                   const std::vector<std::uint8_t>* floatMask) {
    for (std::size_t i = 0; i < result.position.size(); ++i) {
        if (!Included(transformMask, i)) continue;
        if (float f = weight * delta.wPosition[i]; f > 0.0f) result.position[i] += delta.position[i] * f;
        // A rotation is weighted by blending from the identity, which is no rotation, toward the
        // full delta.
        if (float f = weight * delta.wRotation[i]; f > 0.0f)
            result.rotation[i] = (result.rotation[i] * NlerpShortest(Quaternion::Identity(), delta.rotation[i], f)).Normalized();
        if (float f = weight * delta.wScale[i]; f > 0.0f) result.scale[i] += delta.scale[i] * f;
    }
    for (std::size_t i = 0; i < result.floats.size(); ++i) {
        if (!Included(floatMask, i)) continue;
        if (float f = weight * delta.wFloat[i]; f > 0.0f) result.floats[i] += delta.floats[i] * f;
    }
}

} // namespace engine::anim
