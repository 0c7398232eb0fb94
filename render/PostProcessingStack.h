#pragma once
// Runs the effects of the active post-processing volumes over a finished frame, volumes by
// increasing priority and each volume's effects in profile order. An effect's renderer is made
// and initialised the first time a volume uses it and kept until Release. Main thread only.
#include "render/PostProcessEffectRenderer.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class RenderTexture;
}

namespace qv {

class PostProcessingStack {
public:
    // Applies every active volume to the frame in place; a frame no volume touches is left as is.
    static void Apply(engine::RenderTexture& frame);
    // Releases every renderer made so far.
    static void Release();
    // Whether the stack knows the effect of that name.
    static bool IsKnownEffect(std::string_view effect);

private:
    static PostProcessEffectRenderer* RendererFor(const std::string& effect);

    static inline std::map<std::string, std::unique_ptr<PostProcessEffectRenderer>, std::less<>> renderers;
};

} // namespace qv
