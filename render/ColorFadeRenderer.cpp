/*
 * Sets a colour and an amount on one material and blits the picture through it. Render needs the
 * material Init fetched and returns without blitting when there is none, as after Release.
 */
#include "render/ColorFadeRenderer.h"

#include "render/PostProcessingController.h"

#include "engine/Color.h"
#include "engine/Material.h"

#include <algorithm>

namespace qv {

ColorFadeRenderer::~ColorFadeRenderer() = default;

void ColorFadeRenderer::Init() {
    fadeMat = PostProcessingController::GetQuorvanePPMaterial();
    fadeMat->EnableKeyword("Fade_ON");
    fadeMat->DisableKeyword("Fade_OFF");
}

void ColorFadeRenderer::Render(PostProcessRenderContext& context) {
    if (!fadeMat) return;
    engine::Color color{0, 0, 0, 1};
    if (context.settings && context.settings->is_object()) {
        auto it = context.settings->find("color");
        if (it != context.settings->end() && it->is_array() && it->size() >= 3) {
            // An entry that is not a number keeps its default, so ["x", 1, 0] gives 0, 1, 0 with
            // alpha 1.
            float c[4] = {0, 0, 0, 1};
            for (std::size_t i = 0; i < std::min<std::size_t>(4, it->size()); ++i) {
                if ((*it)[i].is_number()) c[i] = (*it)[i].get<float>();
            }
            color = {c[0], c[1], c[2], c[3]};
        }
    }
    fadeMat->SetColor("_Color", color);
    // The amount runs against the weight: a weight of 0.25 sets 0.75.
    fadeMat->SetFloat("_Fade", 1.0f - std::clamp(context.weight, 0.0f, 1.0f));
    BlitThrough(context, *fadeMat);
}

void ColorFadeRenderer::Release() { fadeMat.reset(); }

} // namespace qv
