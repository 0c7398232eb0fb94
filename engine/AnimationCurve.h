#pragma once
// A float curve of keyframes, evaluated by cubic Hermite interpolation between neighbouring keys.
// Tangents are slopes (value per second). An infinite out tangent of a key (or in tangent of the
// next) holds the key's value until the next key: a step. Outside the keys the wrap modes apply.
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace engine {

// Also the wrap modes of clips. Default, Once and ClampForever hold the end values on a curve.
enum class WrapMode : int { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;

    constexpr Keyframe() = default;
    constexpr Keyframe(float t, float v) : time(t), value(v) {}
    constexpr Keyframe(float t, float v, float in, float out) : time(t), value(v), inTangent(in), outTangent(out) {}

    static constexpr float Step() { return std::numeric_limits<float>::infinity(); }
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys are sorted by time; of keys with equal times the first is kept.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // Two keys joined by a straight line.
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // Two keys with flat tangents: a smooth start and stop.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);
    // Keys joined by straight lines: each key's tangents are the slopes of its two segments.
    static AnimationCurve Polyline(const std::vector<Keyframe>& points);
    // Keys that jump: each value holds until the next key.
    static AnimationCurve Steps(const std::vector<Keyframe>& points);

    // A curve without keys gives 0; a single key gives its value everywhere.
    float Evaluate(float time) const;

    // Inserted in time order; -1 (and nothing added) when a key already has that time.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
    // Replaces key index, keeping the order; the new index, or -1 (nothing changed) for a bad
    // index or a time another key has.
    int MoveKey(std::size_t index, const Keyframe& key);
    void RemoveKey(std::size_t index);
    void SetKeys(std::vector<Keyframe> keys);
    const std::vector<Keyframe>& Keys() const { return keys_; }
    std::size_t Length() const { return keys_.size(); }
    const Keyframe& operator[](std::size_t i) const { return keys_[i]; }

    float StartTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
    float EndTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

    WrapMode preWrapMode = WrapMode::ClampForever;
    WrapMode postWrapMode = WrapMode::ClampForever;

    // The Hermite segment between two keys at time t (k0.time <= t <= k1.time).
    static float EvaluateSegment(const Keyframe& k0, const Keyframe& k1, float t);

private:
    float WrapTime(float time) const;
    std::vector<Keyframe> keys_;
};

} // namespace engine
