#pragma once
// A component that holds one curve; the stage's backdrop takes its height curve from the packed
// object "CharacterCreator/CreatorBackdropMeshCurve", which carries one.
#include "engine/AnimationCurve.h"
#include "engine/Component.h"
#include "engine/Json.h"

#include <optional>
#include <string_view>

namespace engine {
class Scene;
}

namespace qv {

class FCurve : public engine::Component {
public:
    engine::AnimationCurve Curve;

    // The curve of {"keys": [[time, value, inTangent, outTangent], ...]} (tangents may be left
    // out: 0). None for anything else; at most MAX_KEYS keys.
    static std::optional<engine::AnimationCurve> CurveFromJson(const engine::Json& json);
    static constexpr std::size_t MAX_KEYS = 256;

    // The packed object's curve: {"FCurve": {"Curve": {...}}}. None when the resource is missing
    // or holds no FCurve.
    static std::optional<engine::AnimationCurve> LoadCurveResource(std::string_view path);
};

} // namespace qv
