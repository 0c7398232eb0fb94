/*
 * Turns JSON into an animation curve, strictly: one bad key refuses the whole curve, so callers
 * get a complete curve or none. LoadCurveResource unwraps the packed object and leaves the keys to
 * CurveFromJson.
 */
#include "creator/FCurve.h"

#include "engine/Log.h"
#include "engine/Resources.h"

#include <cmath>
#include <string>
#include <vector>

namespace qv {

std::optional<engine::AnimationCurve> FCurve::CurveFromJson(const engine::Json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto keys = json.find("keys");
    if (keys == json.end() || !keys->is_array() || keys->empty() || keys->size() > MAX_KEYS) return std::nullopt;
    std::vector<engine::Keyframe> frames;
    for (const engine::Json& key : *keys) {
        if (!key.is_array() || key.size() < 2 || key.size() > 4) return std::nullopt;
        // Starts at zero so that left-out tangents stay 0: [0.5, 1] becomes the key 0.5, 1, 0, 0.
        float values[4] = {0, 0, 0, 0};
        for (std::size_t i = 0; i < key.size(); ++i) {
            if (!key[i].is_number()) return std::nullopt;
            values[i] = key[i].get<float>();
            // Checked after the conversion, since a number such as 1e39 is finite in the JSON but
            // not as a float.
            if (!std::isfinite(values[i])) return std::nullopt;
        }
        frames.emplace_back(values[0], values[1], values[2], values[3]);
    }
    return engine::AnimationCurve(std::move(frames));
}

std::optional<engine::AnimationCurve> FCurve::LoadCurveResource(std::string_view path) {
    const std::optional<engine::Json> json = engine::Resources::LoadJson(path);
    if (!json || !json->is_object()) return std::nullopt;
    const auto component = json->find("FCurve");
    if (component == json->end() || !component->is_object()) return std::nullopt;
    const auto curve = component->find("Curve");
    if (curve == component->end()) return std::nullopt;
    std::optional<engine::AnimationCurve> result = CurveFromJson(*curve);
    // Only a curve that is present but malformed is logged; the earlier exits return none
    // silently.
    if (!result) engine::Log::Error("FCurve: the curve of " + std::string(path) + " is not a list of keys");
    return result;
}

} // namespace qv
