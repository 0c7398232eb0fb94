/*
 * Evaluates float curves: a time is first mapped into the range of the keys by the wrap modes,
 * then the segment around it is found by binary search and interpolated. This leans on one
 * invariant, that keys_ is sorted by time with no two keys at the same time. SetKeys and AddKey
 * establish it; the factories and MoveKey go through them, and RemoveKey cannot disturb it.
 */
#include "engine/AnimationCurve.h"

#include <algorithm>

namespace engine {

namespace {

bool EarlierKey(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

// Equal times give a slope of 0 instead of a division by zero.
float Slope(const Keyframe& a, const Keyframe& b) {
    float dt = b.time - a.time;
    return dt != 0.0f ? (b.value - a.value) / dt : 0.0f;
}

} // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
    // The stable sort leaves keys of equal time in their given order, so unique keeps the one
    // listed first.
    std::stable_sort(keys.begin(), keys.end(), EarlierKey);
    keys.erase(std::unique(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time == b.time; }),
               keys.end());
    keys_ = std::move(keys);
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    return Polyline({{timeStart, valueStart}, {timeEnd, valueEnd}});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    return AnimationCurve({{timeStart, valueStart, 0.0f, 0.0f}, {timeEnd, valueEnd, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
    return AnimationCurve({{timeStart, value, 0.0f, 0.0f}, {timeEnd, value, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::Polyline(const std::vector<Keyframe>& points) {
    AnimationCurve curve(points);
    auto& k = curve.keys_;
    for (std::size_t i = 0; i < k.size(); ++i) {
        // End keys have a single segment and use its slope on both sides. For (0,0), (1,2), (3,2)
        // the middle key gets in 2 and out 0, the first key 2 and 2, the last 0 and 0.
        k[i].inTangent = i > 0 ? Slope(k[i - 1], k[i]) : (k.size() > 1 ? Slope(k[0], k[1]) : 0.0f);
        k[i].outTangent = i + 1 < k.size() ? Slope(k[i], k[i + 1]) : k[i].inTangent;
    }
    return curve;
}

AnimationCurve AnimationCurve::Steps(const std::vector<Keyframe>& points) {
    AnimationCurve curve(points);
    for (auto& key : curve.keys_) key.inTangent = key.outTangent = Keyframe::Step();
    return curve;
}

float AnimationCurve::EvaluateSegment(const Keyframe& k0, const Keyframe& k1, float t) {
    float dt = k1.time - k0.time;
    if (dt <= 0.0f) return k0.value;
    // Must come before the Hermite sum, where an infinite tangent would make the result infinite
    // or NaN.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return t >= k1.time ? k1.value : k0.value;
    // s runs from 0 to 1 while tangents are per second, hence the factor dt below. With values 0
    // and 10, flat tangents and s = 0.5, h01 is 0.5 and the result 5.
    float s = (t - k0.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = -2.0f * s3 + 3.0f * s2;
    float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

float AnimationCurve::WrapTime(float time) const {
    float start = StartTime(), end = EndTime();
    float span = end - start;
    // A NaN time compares false and so lands on the end.
    if (span <= 0.0f || !std::isfinite(time)) return time < start ? start : end;
    WrapMode mode = time < start ? preWrapMode : (time > end ? postWrapMode : WrapMode::ClampForever);
    switch (mode) {
    case WrapMode::Loop: {
        float r = std::fmod(time - start, span);
        // fmod keeps the sign of its first argument. For keys from 1 to 3 and time 0.5 it gives
        // -0.5, which becomes 1.5 and so time 2.5.
        if (r < 0.0f) r += span;
        return start + r;
    }
    case WrapMode::PingPong: {
        float r = std::fmod(time - start, 2.0f * span);
        if (r < 0.0f) r += 2.0f * span;
        // The second half of the double span runs backwards: for keys from 0 to 2, time 3 gives 4
        // - 3 = 1.
        return start + (r <= span ? r : 2.0f * span - r);
    }
    default:
        return std::clamp(time, start, end);
    }
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    if (keys_.size() == 1) return keys_[0].value;
    float t = WrapTime(time);
    // These two exits leave t strictly between the end keys, so the search below finds a key that
    // has a predecessor.
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // First key after t; its predecessor starts the segment.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
    const Keyframe& k1 = *it;
    const Keyframe& k0 = *(it - 1);
    return EvaluateSegment(k0, k1, t);
}

int AnimationCurve::AddKey(const Keyframe& key) {
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key, EarlierKey);
    if (it != keys_.end() && it->time == key.time) return -1;
    it = keys_.insert(it, key);
    return static_cast<int>(it - keys_.begin());
}

int AnimationCurve::MoveKey(std::size_t index, const Keyframe& key) {
    if (index >= keys_.size()) return -1;
    // Checked before the erase, so that AddKey cannot refuse the key once the old one is gone.
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (i != index && keys_[i].time == key.time) return -1;
    }
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
    return AddKey(key);
}

void AnimationCurve::RemoveKey(std::size_t index) {
    if (index < keys_.size()) keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace engine
