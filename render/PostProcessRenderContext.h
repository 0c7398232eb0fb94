#pragma once
// What one effect renders in one frame: the picture so far, where the result goes, and the
// effect's settings in its volume with that volume's weight.
#include "engine/Json.h"

namespace engine {
class RenderTexture;
}

namespace qv {

struct PostProcessRenderContext {
    engine::RenderTexture* source = nullptr;
    engine::RenderTexture* destination = nullptr;
    const engine::Json* settings = nullptr;
    float weight = 1.0f;

    // The settings' number, or the default when it has none.
    float Parameter(const char* name, float fallback) const {
        if (!settings || !settings->is_object()) return fallback;
        auto it = settings->find(name);
        return it != settings->end() && it->is_number() ? it->get<float>() : fallback;
    }
};

} // namespace qv
