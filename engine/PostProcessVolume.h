#pragma once
// A post-processing volume: named (by its object), switched by its enabled flag, with a weight
// and a priority, holding the settings of its effects as data: effect name -> JSON parameters.
// What the effects do to pixels is the renderer's business.
#include "engine/Component.h"
#include "engine/Json.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PostProcessVolume : public Component {
public:
    ~PostProcessVolume() override;

    float Weight() const { return weight_; }
    void SetWeight(float weight) { weight_ = weight; }
    // Higher priorities apply later (over lower ones).
    float Priority() const { return priority_; }
    void SetPriority(float priority) { priority_ = priority; }
    bool IsGlobal() const { return isGlobal_; }
    void SetGlobal(bool global) { isGlobal_ = global; }

    // Replaces the effect's settings (a JSON object).
    void SetEffect(std::string effect, Json parameters);
    // Null when the volume has no such effect.
    const Json* GetEffect(std::string_view effect) const;
    bool HasEffect(std::string_view effect) const { return GetEffect(effect) != nullptr; }
    void RemoveEffect(std::string_view effect);
    // An object of effect name -> parameters, in the order they were set.
    const Json& Effects() const { return effects_; }

    // {"weight", "priority", "isGlobal", "effects": {name: parameters}}; members that are absent
    // keep their values, "effects" replaces every effect.
    void LoadProfile(const Json& profile);

    void Awake() override;
    void OnDestroy() override;

    // The volumes that exist (awoken and not destroyed), in creation order.
    static const std::vector<PostProcessVolume*>& All();
    // By object name; null when none.
    static PostProcessVolume* Find(std::string_view name);
    // Enabled volumes of active objects with a weight above 0, by increasing priority.
    static std::vector<PostProcessVolume*> Active();

private:
    float weight_ = 1.0f;
    float priority_ = 0.0f;
    bool isGlobal_ = true;
    Json effects_ = Json::object();
};

} // namespace engine
