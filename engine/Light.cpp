/*
 * Keeps the enabled lights as raw pointers in one unlocked list, and the ambient colour beside it;
 * the destructor unlists a light so that no dangling pointer stays.
 */
#include "engine/Light.h"

#include <algorithm>

namespace engine {

namespace {
std::vector<Light*>& Registry() {
    static std::vector<Light*> lights;
    return lights;
}
void Unregister(Light* l) {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), l), all.end());
}
Color gAmbient{0.2f, 0.2f, 0.2f, 1.0f};
} // namespace

Light::~Light() { Unregister(this); }

void Light::OnEnable() {
    // Removing first prevents a double entry when OnEnable runs twice.
    Unregister(this);
    Registry().push_back(this);
}

void Light::OnDisable() { Unregister(this); }

std::vector<Light*> Light::AllLights() { return Registry(); }

Color RenderSettings::AmbientLight() { return gAmbient; }
void RenderSettings::SetAmbientLight(const Color& c) { gAmbient = c; }

} // namespace engine
