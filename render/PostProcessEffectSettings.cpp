/*
 * Reads and writes one effect's numbers in a volume's profile. The volume is looked up again on
 * each call, so a destroyed one gives the fallback on reading and ignores writes.
 */
#include "render/PostProcessEffectSettings.h"

#include "engine/PostProcessVolume.h"

namespace qv {

PostProcessEffectSettings::PostProcessEffectSettings(engine::PostProcessVolume* volume_, std::string effect_)
    : volume(volume_), effect(std::move(effect_)) {}

bool PostProcessEffectSettings::Exists() const {
    const engine::PostProcessVolume* live = volume.Get();
    return live && live->HasEffect(effect);
}

float PostProcessEffectSettings::GetFloat(const char* name, float fallback) const {
    const engine::PostProcessVolume* live = volume.Get();
    const engine::Json* settings = live ? live->GetEffect(effect) : nullptr;
    if (!settings || !settings->is_object()) return fallback;
    auto it = settings->find(name);
    // A value of another type, such as text, also gives the fallback.
    return it != settings->end() && it->is_number() ? it->get<float>() : fallback;
}

void PostProcessEffectSettings::SetFloat(const char* name, float value) {
    engine::PostProcessVolume* live = volume.Get();
    if (!live) return;
    const engine::Json* current = live->GetEffect(effect);
    // The settings are copied, changed and set back whole, so the effect's other values survive; a
    // missing effect starts from an empty object and is thereby added.
    engine::Json settings = current && current->is_object() ? *current : engine::Json::object();
    settings[name] = value;
    live->SetEffect(effect, std::move(settings));
}

} // namespace qv
