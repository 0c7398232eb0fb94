#pragma once
// Film lighting for a platform avatar's body: the film character shader and the light ramp on its
// skin materials, and the film's renderer settings. Nothing in the application calls it yet.
#include "engine/Component.h"

#include <vector>

namespace engine {
class Object;
class SkinnedMeshRenderer;
class Texture2D;
} // namespace engine

namespace qv {

class DovinaShaderLoader : public engine::Component {
public:
    // "Textures/LightrampTexture" of the built-in resources, once a loader has started.
    inline static engine::Texture2D* LIGHTRAMP_TEXTURE = nullptr;

    void Start() override;
    // Only for an object with a child "body": every skinned renderer under it whose mesh is no
    // eye, eyelash, hair or glasses mesh gets the film shader and the light ramp on those of its
    // materials that are none of these either; every renderer under it gets the film settings.
    static void ApplyLighting(engine::Object& object);
    // The film's settings of a renderer: blended probes, shadows cast and received, updated off screen.
    static void ApplyFilmRendererSettings(const std::vector<engine::SkinnedMeshRenderer*>& renderers);
};

} // namespace qv
