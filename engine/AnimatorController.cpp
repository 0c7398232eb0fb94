/*
 * Builds an animator controller from JSON and links its parts. Load reads the resource and hands
 * FromJson a resolver that looks in the same folder, FromJson fills in data that still refers to
 * states, clips and parameters by name, and Resolve turns those names into hashes, indexes and
 * clip pointers. Parse errors travel as exceptions up to FromJson, while Resolve logs its problems
 * and reports them through its result; either way the caller gets null. State and parameter
 * lookups compare stored hashes, so they work after Resolve has filled them in.
 */
#include "engine/AnimatorController.h"

#include "engine/Log.h"
#include "engine/Resources.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

// Wraps modulo 2^32 by unsigned arithmetic. Bytes are taken as unsigned char, so those above 127
// hash alike whether or not plain char is signed. The result may be negative: an empty name gives
// -2128831035, so the sign says nothing about validity.
int AnimatorHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

// Either spelling finds a state: in layer "Base", the hashes of "Run" and of "Base.Run" give the
// same index. With duplicate names the first state in the list wins.
int AnimatorControllerLayer::FindState(int hash) const {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].nameHash == hash || states[i].fullPathHash == hash) return static_cast<int>(i);
    }
    return -1;
}

int AnimatorController::FindParameter(int nameHash) const {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].nameHash == nameHash) return static_cast<int>(i);
    }
    return -1;
}

// Compares text rather than hashes, so unlike FindParameter it also works before Resolve.
int AnimatorController::FindLayer(std::string_view layerName) const {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].name == layerName) return static_cast<int>(i);
    }
    return -1;
}

// The pointer is borrowed from clips and does not keep the clip alive. Clips that Resolve fetched
// are found too, under their own Name().
const AnimationClip* AnimatorController::FindClip(std::string_view clipName) const {
    for (const auto& c : clips) {
        if (c && c->Name() == clipName) return c.get();
    }
    return nullptr;
}

// Carries on after a problem, so one call logs everything that is missing. On a repeated call,
// clips already set are kept, while hashes and indexes are computed anew.
bool AnimatorController::Resolve(const ClipResolver& resolver) {
    bool ok = true;
    auto problem = [&](const std::string& what) {
        Log::Error("Animator controller \"" + name + "\": " + what);
        ok = false;
    };
    // A clip fetched from the resolver joins clips, so a later state asking for that clip's Name()
    // shares the object instead of fetching it again.
    auto clipFor = [&](const std::string& clipName) -> std::shared_ptr<const AnimationClip> {
        for (const auto& c : clips) {
            if (c && c->Name() == clipName) return c;
        }
        // Calling an empty std::function would throw, and the default resolver is empty.
        if (resolver) {
            if (auto c = resolver(clipName)) {
                clips.push_back(c);
                return c;
            }
        }
        problem("clip \"" + clipName + "\" not found");
        return nullptr;
    };
    auto paramFor = [&](const std::string& paramName, int& hash) {
        hash = AnimatorHash(paramName);
        if (FindParameter(hash) < 0) problem("parameter \"" + paramName + "\" not found");
    };

    // Must come before any paramFor call: FindParameter compares these stored hashes, which start
    // at 0.
    for (auto& p : parameters) p.nameHash = AnimatorHash(p.name);
    if (!layers.empty()) layers[0].defaultWeight = 1.0f;
    for (auto& layer : layers) {
        // Hash every state of the layer before resolving transitions, since a transition may point
        // to a state further down the list.
        for (auto& s : layer.states) {
            s.nameHash = AnimatorHash(s.name);
            s.fullPathHash = AnimatorHash(layer.name + "." + s.name);
        }
        auto resolveTransitions = [&](std::vector<AnimatorStateTransition>& transitions) {
            for (auto& t : transitions) {
                // The search covers this layer alone, so a destination in another layer counts as
                // missing even when written as a full path.
                t.destinationState = layer.FindState(AnimatorHash(t.destination));
                if (t.destinationState < 0) problem("transition to missing state \"" + t.destination + "\"");
                for (auto& c : t.conditions) paramFor(c.parameter, c.parameterHash);
            }
        };
        for (auto& s : layer.states) {
            // A state may have no clip name and simply no motion. A blend tree child gets no such
            // exemption: its name is looked up whatever it is.
            if (!s.clipName.empty() && !s.clip) s.clip = clipFor(s.clipName);
            for (auto& child : s.children) {
                if (!child.clip) child.clip = clipFor(child.clipName);
            }
            // Blending needs neighbouring thresholds side by side: 1, 0, 0.5 becomes 0, 0.5, 1.
            // The stable sort keeps equal thresholds in their given order.
            std::stable_sort(s.children.begin(), s.children.end(),
                             [](const BlendTreeChild& a, const BlendTreeChild& b) { return a.threshold < b.threshold; });
            if (s.IsBlendTree()) paramFor(s.blendParameter, s.blendParameterHash);
            if (!s.speedParameter.empty()) paramFor(s.speedParameter, s.speedParameterHash);
            resolveTransitions(s.transitions);
        }
        resolveTransitions(layer.anyStateTransitions);
        // Without a named default the first state is used. An unknown name also falls back to 0,
        // which keeps the index from being negative, but Resolve still fails.
        layer.defaultState = 0;
        if (!layer.defaultStateName.empty()) {
            layer.defaultState = layer.FindState(AnimatorHash(layer.defaultStateName));
            if (layer.defaultState < 0) {
                problem("default state \"" + layer.defaultStateName + "\" not found");
                layer.defaultState = 0;
            }
        }
    }
    // Overwrites the earlier outcome, so a failed repeat call also ends a previously resolved
    // status.
    resolved_ = ok;
    return ok;
}

namespace {

// Matching is exact and case-sensitive. The exception ends in FromJson's catch, so one unknown
// mode rejects the whole controller.
AnimatorConditionMode ModeFromText(const std::string& mode) {
    if (mode == "if") return AnimatorConditionMode::If;
    if (mode == "ifNot") return AnimatorConditionMode::IfNot;
    if (mode == "greater") return AnimatorConditionMode::Greater;
    if (mode == "less") return AnimatorConditionMode::Less;
    if (mode == "equals") return AnimatorConditionMode::Equals;
    if (mode == "notEqual") return AnimatorConditionMode::NotEqual;
    throw std::runtime_error("unknown condition mode \"" + mode + "\"");
}

AnimatorControllerParameterType TypeFromText(const std::string& type) {
    if (type == "float") return AnimatorControllerParameterType::Float;
    if (type == "int") return AnimatorControllerParameterType::Int;
    if (type == "bool") return AnimatorControllerParameterType::Bool;
    if (type == "trigger") return AnimatorControllerParameterType::Trigger;
    throw std::runtime_error("unknown parameter type \"" + type + "\"");
}

// Only "to" is required; at throws without it. destinationState and the parameter hashes keep
// their defaults until Resolve.
AnimatorStateTransition TransitionFromJson(const Json& j) {
    AnimatorStateTransition t;
    t.destination = j.at("to").get<std::string>();
    t.hasExitTime = j.value("hasExitTime", false);
    t.exitTime = j.value("exitTime", 1.0f);
    t.hasFixedDuration = j.value("fixedDuration", true);
    t.duration = j.value("duration", 0.25f);
    t.offset = j.value("offset", 0.0f);
    t.canTransitionToSelf = j.value("canTransitionToSelf", true);
    if (j.contains("conditions")) {
        for (const Json& c : j.at("conditions")) {
            AnimatorCondition cond;
            cond.parameter = c.at("parameter").get<std::string>();
            cond.mode = ModeFromText(c.value("mode", std::string("if")));
            cond.threshold = c.value("threshold", 0.0f);
            t.conditions.push_back(std::move(cond));
        }
    }
    // An empty condition list holds at once, so without an exit time such a transition would have
    // nothing to wait for.
    if (!t.hasExitTime && t.conditions.empty()) throw std::runtime_error("a transition to \"" + t.destination +
                                                                         "\" has neither exit time nor conditions");
    return t;
}

} // namespace

// The try block covers parsing only. An exception thrown by the resolver during Resolve passes
// through to the caller.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const Json& json, const ClipResolver& resolver) {
    auto controller = std::make_shared<AnimatorController>();
    try {
        // Read first, so that the error message below can name the controller.
        controller->name = json.value("name", std::string());
        if (json.contains("parameters")) {
            for (const Json& p : json.at("parameters")) {
                AnimatorControllerParameter param;
                param.name = p.at("name").get<std::string>();
                param.type = TypeFromText(p.value("type", std::string("float")));
                if (p.contains("default")) {
                    const Json& d = p.at("default");
                    // A boolean sets defaultBool alone. A number sets all three whatever the type:
                    // 2.7 gives 2.7f, 2 and true.
                    if (d.is_boolean()) param.defaultBool = d.get<bool>();
                    else {
                        param.defaultFloat = d.get<float>();
                        // Goes through double because float would round large integers: 16777217
                        // would become 16777216.
                        param.defaultInt = static_cast<int>(d.get<double>());
                        param.defaultBool = d.get<double>() != 0.0;
                    }
                }
                controller->parameters.push_back(std::move(param));
            }
        }
        if (json.contains("clips")) {
            for (const Json& c : json.at("clips")) {
                auto clip = AnimationClip::FromJson(c);
                if (!clip) throw std::runtime_error("invalid clip");
                controller->clips.push_back(std::move(clip));
            }
        }
        for (const Json& l : json.at("layers")) {
            AnimatorControllerLayer layer;
            layer.name = l.at("name").get<std::string>();
            // For the first layer this value does not last, as Resolve sets it to 1.
            layer.defaultWeight = l.value("weight", 0.0f);
            std::string blending = l.value("blending", std::string("override"));
            if (blending == "additive") layer.blendingMode = AnimatorLayerBlendingMode::Additive;
            else if (blending != "override") throw std::runtime_error("unknown blending \"" + blending + "\"");
            if (l.contains("mask")) layer.mask = l.at("mask").get<std::vector<std::string>>();
            layer.defaultStateName = l.value("defaultState", std::string());
            for (const Json& s : l.at("states")) {
                AnimatorState state;
                state.name = s.at("name").get<std::string>();
                state.clipName = s.value("clip", std::string());
                state.speed = s.value("speed", 1.0f);
                state.speedParameter = s.value("speedParameter", std::string());
                state.cycleOffset = s.value("cycleOffset", 0.0f);
                if (s.contains("children")) {
                    // The mere presence of "children" makes "blendParameter" mandatory, even if
                    // the list is empty.
                    state.blendParameter = s.at("blendParameter").get<std::string>();
                    for (const Json& c : s.at("children")) {
                        state.children.push_back({c.at("clip").get<std::string>(), nullptr, c.value("threshold", 0.0f)});
                    }
                }
                if (s.contains("transitions")) {
                    for (const Json& t : s.at("transitions")) state.transitions.push_back(TransitionFromJson(t));
                }
                layer.states.push_back(std::move(state));
            }
            if (l.contains("anyStateTransitions")) {
                for (const Json& t : l.at("anyStateTransitions")) layer.anyStateTransitions.push_back(TransitionFromJson(t));
            }
            controller->layers.push_back(std::move(layer));
        }
    } catch (const std::exception& e) {
        Log::Error("Animator controller \"" + controller->name + "\" is invalid: " + e.what());
        return nullptr;
    }
    if (!controller->Resolve(resolver)) return nullptr;
    return controller;
}

std::shared_ptr<AnimatorController> AnimatorController::Load(std::string_view resourcePath) {
    auto json = Resources::LoadJson(resourcePath);
    if (!json) {
        Log::Error("Animator controller not found: " + std::string(resourcePath));
        return nullptr;
    }
    std::string folder;
    // Keeps the slash: "units/hero.json" gives "units/". A path without a slash leaves folder
    // empty, so clip names are used as they are.
    if (auto slash = resourcePath.rfind('/'); slash != std::string_view::npos) folder = std::string(resourcePath.substr(0, slash + 1));
    return FromJson(*json, [folder](std::string_view clipName) -> std::shared_ptr<const AnimationClip> {
        // Returning null here lets Resolve log the missing clip by name, along with the controller
        // it belongs to.
        if (!Resources::Exists(folder + std::string(clipName))) return nullptr;
        return AnimationClip::Load(folder + std::string(clipName));
    });
}

} // namespace engine
