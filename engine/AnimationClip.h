#pragma once
// A clip: float curves bound to properties of a transform hierarchy, by path relative to the
// object the clip plays on ("" is that object, "Hips/Spine" a descendant by direct-child names).
// Transform properties are "localPosition.x|y|z", "localRotation.x|y|z|w" (quaternion components,
// normalised after sampling) and "localScale.x|y|z"; the serialized forms "m_LocalPosition.x" ...
// mean the same. Any other property is a float of a component on the bound object that
// implements AnimatedFloatTarget (blend-shape weights, for instance).
#include "engine/AnimationCurve.h"
#include "engine/Json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;
class Transform;

enum class CurveTarget : std::uint8_t {
    PositionX, PositionY, PositionZ,
    RotationX, RotationY, RotationZ, RotationW,
    ScaleX, ScaleY, ScaleZ,
    Float,
};

// Components whose float properties clips may drive.
class AnimatedFloatTarget {
public:
    virtual ~AnimatedFloatTarget() = default;
    // A handle for the property, or -1 when this component has no such property.
    virtual int FindAnimatedFloat(std::string_view property) const = 0;
    virtual float GetAnimatedFloat(int handle) const = 0;
    virtual void SetAnimatedFloat(int handle, float value) = 0;
};

// A call a clip asks for at a time of its own: kept as data, nothing calls it here.
struct AnimationEvent {
    float time = 0.0f;
    std::string functionName;
    std::string stringParameter;
    float floatParameter = 0.0f;
    int intParameter = 0;
    bool operator==(const AnimationEvent&) const = default;
};

struct ClipCurve {
    std::string path;
    std::string property;
    CurveTarget target = CurveTarget::Float;
    AnimationCurve curve;
};

class AnimationClip {
public:
    AnimationClip() = default;
    explicit AnimationClip(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    float FrameRate() const { return frameRate_; }
    void SetFrameRate(float fps) { frameRate_ = fps; }
    WrapMode GetWrapMode() const { return wrapMode_; }
    void SetWrapMode(WrapMode mode) { wrapMode_ = mode; }
    // Looping clips repeat when a state plays past their end; others hold their last pose.
    bool IsLooping() const { return wrapMode_ == WrapMode::Loop || wrapMode_ == WrapMode::PingPong; }
    void SetLooping(bool loop) { wrapMode_ = loop ? WrapMode::Loop : WrapMode::Default; }

    // Seconds: the length set, else the time of the last key of any curve.
    float Length() const { return length_ >= 0.0f ? length_ : keyedLength_; }
    void SetLength(float seconds) { length_ = seconds; }

    // Replaces the curve bound to the same path and property; a curve without keys removes it.
    void SetCurve(std::string path, std::string property, AnimationCurve curve);
    const ClipCurve* FindCurve(std::string_view path, std::string_view property) const;
    const std::vector<ClipCurve>& Curves() const { return curves_; }
    void ClearCurves();

    // In time order; events with equal times keep the order they were added in.
    const std::vector<AnimationEvent>& Events() const { return events_; }
    void AddEvent(AnimationEvent event);
    // Clips made for the legacy animation component rather than for an animator.
    bool IsLegacy() const { return legacy_; }
    void SetLegacy(bool legacy) { legacy_ = legacy; }

    // Poses root's hierarchy at a time of the clip (wrapped or clamped as the clip is), writing
    // the bound properties directly. Paths that are not found are skipped.
    void SampleAnimation(Transform& root, float time) const;
    // The clip time a state at that time plays: wrapped for looping clips, else clamped.
    float LocalTime(float time) const;

    // The transform property a name stands for; Float for any other non-empty name.
    static std::optional<CurveTarget> ParseProperty(std::string_view property);

    // {"name", "frameRate", "wrapMode" (number) or "loop" (bool), "length", "curves": [{"path",
    // "property", "keys": [[time, value, inTangent, outTangent], ...] or [{"time", "value",
    // "inTangent", "outTangent"}], "interpolation": "hermite"|"linear"|"constant",
    // "preWrapMode", "postWrapMode"}], "events": [{"time", "functionName", "stringParameter",
    // "floatParameter", "intParameter"}]}. Errors are logged and give nullptr.
    static std::shared_ptr<AnimationClip> FromJson(const Json& json);
    static std::shared_ptr<AnimationClip> Load(std::string_view resourcePath);

private:
    void UpdateKeyedLength();

    std::string name_;
    float frameRate_ = 30.0f;
    WrapMode wrapMode_ = WrapMode::Default;
    float length_ = -1.0f;
    float keyedLength_ = 0.0f;
    std::vector<ClipCurve> curves_;
    std::vector<AnimationEvent> events_;
    bool legacy_ = false;
};

// Finds the float property on the components of an object; nullptr when none has it.
AnimatedFloatTarget* FindAnimatedFloatTarget(Object& object, std::string_view property, int& handle);

} // namespace engine
