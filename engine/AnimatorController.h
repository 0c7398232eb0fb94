#pragma once
// The data an animator runs: parameters, and layers of states named by text, each state playing
// a clip (or a one-dimensional blend of clips by a float parameter), with transitions that fire on
// an exit time and/or on conditions of the parameters. Controllers are plain data, usually read
// from JSON (FromJson documents the format); one controller serves any number of animators.
#include "engine/AnimationClip.h"
#include "engine/Json.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A stable 32-bit hash of a name (FNV-1a of its bytes), the same in every run and build.
int AnimatorHash(std::string_view name);

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };

struct AnimatorControllerParameter {
    std::string name;
    int nameHash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    int parameterHash = 0;
    float threshold = 0.0f;
};

struct AnimatorStateTransition {
    std::string destination;
    int destinationState = -1;  // index in the layer, set by Resolve
    // With an exit time the transition fires when the state's normalised time passes exitTime
    // (below 1: in every loop) and the conditions hold; without one, as soon as they hold.
    bool hasExitTime = false;
    float exitTime = 1.0f;
    // Seconds, or a fraction of the source state's length.
    bool hasFixedDuration = true;
    float duration = 0.25f;
    // Normalised time the destination starts at.
    float offset = 0.0f;
    // Transitions from any state only: whether the current state may restart itself.
    bool canTransitionToSelf = true;
    std::vector<AnimatorCondition> conditions;
};

struct BlendTreeChild {
    std::string clipName;
    std::shared_ptr<const AnimationClip> clip;
    float threshold = 0.0f;
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;
    int fullPathHash = 0;  // of "Layer.State"
    std::string clipName;
    std::shared_ptr<const AnimationClip> clip;
    // A state with children blends the two neighbouring children by the float blendParameter.
    std::string blendParameter;
    int blendParameterHash = 0;
    std::vector<BlendTreeChild> children;
    float speed = 1.0f;
    // A float parameter that multiplies speed; none when empty.
    std::string speedParameter;
    int speedParameterHash = 0;
    float cycleOffset = 0.0f;
    std::vector<AnimatorStateTransition> transitions;

    bool IsBlendTree() const { return !children.empty(); }
    bool HasMotion() const { return clip || IsBlendTree(); }
};

enum class AnimatorLayerBlendingMode { Override, Additive };

struct AnimatorControllerLayer {
    std::string name;
    float defaultWeight = 0.0f;
    AnimatorLayerBlendingMode blendingMode = AnimatorLayerBlendingMode::Override;
    // Transform paths (and everything below them) the layer may drive; empty: all.
    std::vector<std::string> mask;
    std::vector<AnimatorState> states;
    std::string defaultStateName;
    int defaultState = 0;
    std::vector<AnimatorStateTransition> anyStateTransitions;

    // By short name hash or full path hash; -1 when missing.
    int FindState(int hash) const;
};

class AnimatorController {
public:
    using ClipResolver = std::function<std::shared_ptr<const AnimationClip>(std::string_view clipName)>;

    std::string name;
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorControllerLayer> layers;
    std::vector<std::shared_ptr<const AnimationClip>> clips;

    // Fills the hashes, the transitions' destination indexes and the states' clips (from clips by
    // name, then from resolver). False, with the problems logged, when a name does not resolve;
    // an animator takes only a resolved controller. The first layer's default weight is 1.
    bool Resolve(const ClipResolver& resolver = {});
    bool IsResolved() const { return resolved_; }

    int FindParameter(int nameHash) const;
    int FindLayer(std::string_view layerName) const;
    const AnimationClip* FindClip(std::string_view clipName) const;

    // {"name", "parameters": [{"name", "type": "float"|"int"|"bool"|"trigger", "default"}],
    //  "clips": [clip JSON, see AnimationClip::FromJson],
    //  "layers": [{"name", "weight", "blending": "override"|"additive", "mask": [path...],
    //    "defaultState", "states": [{"name", "clip", "speed", "speedParameter", "cycleOffset",
    //      "blendParameter", "children": [{"clip", "threshold"}],
    //      "transitions": [{"to", "hasExitTime", "exitTime", "duration", "fixedDuration", "offset",
    //        "conditions": [{"parameter", "mode": "if"|"ifNot"|"greater"|"less"|"equals"|"notEqual",
    //                        "threshold"}]}]}],
    //    "anyStateTransitions": [... as transitions, plus "canTransitionToSelf"]}]}
    // Clips not in "clips" come from resolver. Null (logged) when invalid or unresolved.
    static std::shared_ptr<AnimatorController> FromJson(const Json& json, const ClipResolver& resolver = {});
    // A resource; clips it does not hold are loaded from resources beside it, by clip name.
    static std::shared_ptr<AnimatorController> Load(std::string_view resourcePath);

private:
    bool resolved_ = false;
};

} // namespace engine
