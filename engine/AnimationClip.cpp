/*
 * Builds clips from JSON and poses a transform hierarchy from their curves. Loading goes from the
 * resource to FromJson, which passes each curve through SetCurve, where its property name is
 * resolved to a target and the keyed length is refreshed. Sampling goes the other way: LocalTime
 * folds the playing time into the clip by its wrap mode, and the bound curves are read at that
 * time and written to the transforms. Invalid clip data is rejected as a whole, not loaded in
 * part.
 */
#include "engine/AnimationClip.h"

#include "engine/AnimationPose.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

namespace {

// Anything but an integer, including the null passed for an absent field, gives the fallback. An
// integer outside the listed codes, such as 3, throws and so rejects the clip.
WrapMode WrapFromJson(const Json& v, WrapMode fallback) {
    if (!v.is_number_integer()) return fallback;
    switch (v.get<int>()) {
    case 0: return WrapMode::Default;
    case 1: return WrapMode::Once;
    case 2: return WrapMode::Loop;
    case 4: return WrapMode::PingPong;
    case 8: return WrapMode::ClampForever;
    default: throw std::runtime_error("unknown wrap mode " + std::to_string(v.get<int>()));
    }
}

// A key is either an array of time, value, in tangent and out tangent, or an object with those
// names. [0, 1, 2] sets only the in tangent and leaves the out tangent as the constructor made it.
// Time and value are required in both forms.
Keyframe KeyFromJson(const Json& k) {
    if (k.is_array()) {
        if (k.size() < 2) throw std::runtime_error("a key needs a time and a value");
        Keyframe key(k.at(0).get<float>(), k.at(1).get<float>());
        if (k.size() > 2) key.inTangent = k.at(2).get<float>();
        if (k.size() > 3) key.outTangent = k.at(3).get<float>();
        return key;
    }
    Keyframe key(k.at("time").get<float>(), k.at("value").get<float>());
    key.inTangent = k.value("inTangent", 0.0f);
    key.outTangent = k.value("outTangent", 0.0f);
    return key;
}

} // namespace

std::optional<CurveTarget> AnimationClip::ParseProperty(std::string_view p) {
    if (p.empty()) return std::nullopt;
    struct Entry { std::string_view name; CurveTarget target; };
    static constexpr Entry kTable[] = {
        {"localPosition.x", CurveTarget::PositionX}, {"localPosition.y", CurveTarget::PositionY},
        {"localPosition.z", CurveTarget::PositionZ}, {"localRotation.x", CurveTarget::RotationX},
        {"localRotation.y", CurveTarget::RotationY}, {"localRotation.z", CurveTarget::RotationZ},
        {"localRotation.w", CurveTarget::RotationW}, {"localScale.x", CurveTarget::ScaleX},
        {"localScale.y", CurveTarget::ScaleY},       {"localScale.z", CurveTarget::ScaleZ},
    };
    // The serialized spelling: "m_LocalPosition.x".
    bool serialized = p.starts_with("m_L");
    // Dropping three characters turns "m_LocalPosition.x" into "ocalPosition.x", which is why the
    // loop compares it with table names minus their first letter. That avoids a second table.
    if (serialized) p.remove_prefix(3);
    for (const Entry& e : kTable) {
        if (serialized ? p == e.name.substr(1) : p == e.name) return e.target;
    }
    // A name outside the table is not an error: it is taken as a float property. Only an empty
    // name gives no target.
    return CurveTarget::Float;
}

// Path and property, compared as spelled, identify a curve, so "localPosition.x" and
// "m_LocalPosition.x" are kept as two entries. A curve without keys removes the existing entry,
// and an empty property changes nothing.
void AnimationClip::SetCurve(std::string path, std::string property, AnimationCurve curve) {
    auto target = ParseProperty(property);
    if (!target) return;
    auto it = std::find_if(curves_.begin(), curves_.end(),
                           [&](const ClipCurve& c) { return c.path == path && c.property == property; });
    if (curve.Length() == 0) {
        if (it != curves_.end()) curves_.erase(it);
    } else if (it != curves_.end()) {
        it->curve = std::move(curve);
    } else {
        curves_.push_back({std::move(path), std::move(property), *target, std::move(curve)});
    }
    // Recomputed over the remaining curves because a replacement or removal can shorten the clip:
    // dropping a curve that ends at 2 s may leave 1.5 s.
    UpdateKeyedLength();
}

// The result points into the clip's own list. Don't keep it across SetCurve or ClearCurves, which
// can replace or erase the entry.
const ClipCurve* AnimationClip::FindCurve(std::string_view path, std::string_view property) const {
    for (const auto& c : curves_) {
        if (c.path == path && c.property == property) return &c;
    }
    return nullptr;
}

void AnimationClip::ClearCurves() {
    curves_.clear();
    keyedLength_ = 0.0f;
}

void AnimationClip::UpdateKeyedLength() {
    keyedLength_ = 0.0f;
    for (const auto& c : curves_) keyedLength_ = std::max(keyedLength_, c.curve.EndTime());
}

float AnimationClip::LocalTime(float time) const {
    float len = Length();
    // A clip without length, or a time that is infinite or not a number, samples at 0. This also
    // keeps a zero length out of the fmod calls below.
    if (len <= 0.0f || !std::isfinite(time)) return std::isfinite(time) ? std::max(0.0f, std::min(time, len)) : 0.0f;
    if (wrapMode_ == WrapMode::Loop) {
        // With a length of 2, time 5 gives 1. The remainder keeps the sign of the time, so -0.5 is
        // lifted to 1.5.
        float r = std::fmod(time, len);
        if (r < 0.0f) r += len;
        // The end of a whole loop shows the last frame, not the first.
        if (r == 0.0f && time > 0.0f) return len;
        return r;
    }
    if (wrapMode_ == WrapMode::PingPong) {
        // One period is there and back. With a length of 2 the period is 4, so time 3 is on the
        // way back and gives 1, and time -1 becomes 3 and also gives 1.
        float r = std::fmod(time, 2.0f * len);
        if (r < 0.0f) r += 2.0f * len;
        return r <= len ? r : 2.0f * len - r;
    }
    return std::clamp(time, 0.0f, len);
}

// Layout and binding are made anew on each call, so nothing is remembered between roots, at the
// cost of binding every time. Bind has to come first, since the pose is reset from the layout it
// was given.
void AnimationClip::SampleAnimation(Transform& root, float time) const {
    anim::PoseLayout layout;
    anim::ClipBinding binding;
    binding.Bind(*this, root, layout);
    anim::Pose pose;
    pose.Reset(layout);
    binding.Sample(LocalTime(time), pose);
    layout.Write(pose);
}

void AnimationClip::AddEvent(AnimationEvent event) {
    // Inserting after events of equal time keeps the list sorted and leaves simultaneous events in
    // the order they were added.
    auto at = std::upper_bound(events_.begin(), events_.end(), event.time,
                               [](float t, const AnimationEvent& e) { return t < e.time; });
    events_.insert(at, std::move(event));
}

std::shared_ptr<AnimationClip> AnimationClip::FromJson(const Json& json) {
    try {
        auto clip = std::make_shared<AnimationClip>(json.value("name", std::string()));
        clip->frameRate_ = json.value("frameRate", 30.0f);
        if (json.contains("wrapMode")) clip->wrapMode_ = WrapFromJson(json.at("wrapMode"), WrapMode::Default);
        if (json.contains("loop")) clip->SetLooping(json.at("loop").get<bool>());
        if (json.contains("length")) clip->length_ = json.at("length").get<float>();
        if (json.contains("curves")) {
            for (const Json& c : json.at("curves")) {
                std::vector<Keyframe> keys;
                for (const Json& k : c.at("keys")) keys.push_back(KeyFromJson(k));
                std::string interpolation = c.value("interpolation", std::string("hermite"));
                AnimationCurve curve;
                if (interpolation == "linear") curve = AnimationCurve::Polyline(keys);
                else if (interpolation == "constant") curve = AnimationCurve::Steps(keys);
                else if (interpolation == "hermite") curve = AnimationCurve(std::move(keys));
                else throw std::runtime_error("unknown interpolation \"" + interpolation + "\"");
                // An absent mode arrives as null and becomes ClampForever, unlike the clip's own
                // mode, which falls back to Default.
                curve.preWrapMode = WrapFromJson(c.value("preWrapMode", Json()), WrapMode::ClampForever);
                curve.postWrapMode = WrapFromJson(c.value("postWrapMode", Json()), WrapMode::ClampForever);
                std::string property = c.at("property").get<std::string>();
                // SetCurve would silently ignore an empty property, so it is refused here to make
                // the bad data visible.
                if (property.empty()) throw std::runtime_error("a curve without a property");
                // When two curves in the file share path and property, the later one replaces the
                // earlier.
                clip->SetCurve(c.value("path", std::string()), std::move(property), std::move(curve));
            }
        }
        if (json.contains("events")) {
            for (const Json& e : json.at("events")) {
                AnimationEvent event;
                event.time = e.value("time", 0.0f);
                event.functionName = e.value("functionName", std::string());
                event.stringParameter = e.value("stringParameter", std::string());
                event.floatParameter = e.value("floatParameter", 0.0f);
                event.intParameter = e.value("intParameter", 0);
                clip->AddEvent(std::move(event));
            }
        }
        return clip;
    } catch (const std::exception& e) {
        Log::Error(std::string("Animation clip \"") + json.value("name", std::string()) + "\" is invalid: " + e.what());
        return nullptr;
    }
}

std::shared_ptr<AnimationClip> AnimationClip::Load(std::string_view resourcePath) {
    auto json = Resources::LoadJson(resourcePath);
    if (!json) {
        Log::Error("Animation clip not found: " + std::string(resourcePath));
        return nullptr;
    }
    auto clip = FromJson(*json);
    // A null clip passes straight through, as FromJson has already logged the reason.
    if (clip && clip->Name().empty()) {
        // "anims/walk" gives "walk". Without a slash rfind returns npos, and adding 1 wraps to 0,
        // so the whole path becomes the name.
        std::string_view base = resourcePath.substr(resourcePath.rfind('/') + 1);
        clip->SetName(std::string(base));
    }
    return clip;
}

// Components are asked in order and the first to answer with a handle of 0 or more wins. The
// handle belongs to the returned target; when none accepts, it is -1 and the result is null.
AnimatedFloatTarget* FindAnimatedFloatTarget(Object& object, std::string_view property, int& handle) {
    for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
        Component* c = object.GetComponentAt(i);
        if (!c || c->IsDestroyed()) continue;
        if (auto* target = dynamic_cast<AnimatedFloatTarget*>(c)) {
            int h = target->FindAnimatedFloat(property);
            if (h >= 0) {
                handle = h;
                return target;
            }
        }
    }
    handle = -1;
    return nullptr;
}

} // namespace engine
