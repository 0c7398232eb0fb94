/*
 * Runs the active volumes' effects over a frame, one after another. Apply asks RendererFor for the
 * renderer of an effect name, lets it draw from the frame into a scratch texture, and copies the
 * result back so that the next effect builds on it. Renderers are shared by name across volumes
 * and frames; a null entry in the map marks a name that is unknown or failed to start.
 */
#include "render/PostProcessingStack.h"

#include "render/ColorFadeRenderer.h"
#include "render/KeywordEffectRenderer.h"
#include "render/QuorvaneBlur.h"
#include "render/QuorvaneBlurFade.h"
#include "render/QuorvaneBlurFadeRenderer.h"
#include "render/QuorvaneBlurRenderer.h"
#include "render/QuorvanePixelFade.h"
#include "render/QuorvanePixelFadeRenderer.h"

#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/PostProcessVolume.h"
#include "engine/Texture.h"

#include <array>
#include <stdexcept>

namespace qv {
namespace {

constexpr std::array<const char*, 5> KEYWORD_FILTERS = {"BlackAndWhite", "Sepia", "Bloom", "Sevents", "Vignette"};

// Answers a new renderer that is not yet initialised, or null for an unknown name. The keyword
// filters share one class and differ only in the name passed to it.
std::unique_ptr<PostProcessEffectRenderer> MakeRenderer(std::string_view effect) {
    if (effect == QuorvaneBlur::NAME) return std::make_unique<QuorvaneBlurRenderer>();
    if (effect == QuorvaneBlurFade::NAME) return std::make_unique<QuorvaneBlurFadeRenderer>();
    if (effect == QuorvanePixelFade::NAME) return std::make_unique<QuorvanePixelFadeRenderer>();
    if (effect == ColorFadeRenderer::NAME) return std::make_unique<ColorFadeRenderer>();
    for (const char* keyword : KEYWORD_FILTERS) {
        if (effect == keyword) return std::make_unique<KeywordEffectRenderer>(keyword);
    }
    return nullptr;
}

} // namespace

// Makes a renderer only to see whether there is one, then drops it without calling Init.
bool PostProcessingStack::IsKnownEffect(std::string_view effect) { return MakeRenderer(effect) != nullptr; }

PostProcessEffectRenderer* PostProcessingStack::RendererFor(const std::string& effect) {
    // The entry found may be null, which Apply takes as nothing to draw.
    if (auto it = renderers.find(effect); it != renderers.end()) return it->second.get();
    std::unique_ptr<PostProcessEffectRenderer> renderer = MakeRenderer(effect);
    if (!renderer) {
        engine::Log::Warning("Unknown post-processing effect \"" + effect + "\"");
    } else {
        // Runs before the renderer is stored, so when Init throws the map has no half-started
        // renderer and Apply deals with the exception.
        renderer->Init();
    }
    // Unknown names are remembered as none so they are reported once.
    return renderers.emplace(effect, std::move(renderer)).first->second.get();
}

void PostProcessingStack::Apply(engine::RenderTexture& frame) {
    const std::vector<engine::PostProcessVolume*> volumes = engine::PostProcessVolume::Active();
    if (volumes.empty()) return;
    engine::RenderTexture* scratch = nullptr;
    for (engine::PostProcessVolume* volume : volumes) {
        for (const auto& item : volume->Effects().items()) {
            const std::string& effect = item.key();
            const engine::Json& settings = item.value();
            PostProcessEffectRenderer* renderer = nullptr;
            try {
                renderer = RendererFor(effect);
            } catch (const std::exception& e) {
                engine::Log::Error("Post-processing effect \"" + effect + "\" cannot start: " + e.what());
                // Remembers the failure, so the effect is not started and logged again in each
                // frame until Release clears the map.
                renderers[effect] = nullptr;
            }
            if (!renderer) continue;
            // Taken only once an effect really draws, then reused by the later ones; a frame with
            // no usable effect needs no texture.
            if (!scratch) scratch = engine::RenderTexture::GetTemporary(frame.Width(), frame.Height());
            PostProcessRenderContext context{&frame, scratch, &settings, volume->Weight()};
            renderer->Render(context);
            // With Sepia followed by Bloom, this copy is what lets Bloom start from the sepia
            // picture.
            engine::Graphics::Blit(scratch, &frame);
        }
    }
    if (scratch) engine::RenderTexture::ReleaseTemporary(scratch);
}

void PostProcessingStack::Release() {
    for (auto& [name, renderer] : renderers) {
        if (renderer) renderer->Release();
    }
    // Clears the null entries too, so an unknown or failed effect is tried and reported anew
    // afterwards.
    renderers.clear();
}

} // namespace qv
