/*
 * Builds a fixed table of named shader packs once, then hands them out by name so that a renderer
 * can apply one to its material.
 */
#include "render/ShaderLibrary.h"

#include "engine/Material.h"
#include "engine/Resources.h"
#include "engine/Shader.h"
#include "engine/Texture.h"

namespace qv {

namespace {

constexpr const char* VIGNETTE_TEXTURE = "ScreenEffects/Vignette/Vignette";

} // namespace

void ShaderLibrary::ShaderPack::Apply(engine::Material* material, engine::Texture* overlayTexture) const {
    if (!material) return;
    // The shader goes in first, so that HasProperty below answers for this shader and not the one
    // before.
    material->SetShader(ShaderProgram);
    material->SetTexture("_Overlay", overlayTexture);
    if (!TextureParameters) return;
    for (const auto& [name, value] : *TextureParameters) {
        // Parameters the shader does not declare are skipped, so one set can serve different
        // shaders.
        if (material->HasProperty(name)) material->SetVector(name, value);
    }
}

ShaderLibrary::ShaderLibrary() {
    const std::pair<const char*, const char*> packs[] = {
        {"PreviewBlit", "Quorvane/QuorvaneMobile-BLIT-CG"},
        {"BlackAndWhite", "Quorvane/QuorvaneMobile-BLIT-BlackAndWhite-CG"},
        {"Sepia", "Quorvane/QuorvaneMobile-BLIT-SEPIA-CG"},
    };
    for (const auto& [name, shader] : packs) packs_.emplace(name, std::make_unique<ShaderPack>(engine::Shader::Find(shader)));

    // Loaded and dropped: the renderers keep their own copy.
    if (auto bytes = engine::Resources::LoadBytes(VIGNETTE_TEXTURE)) {
        engine::Texture2D vignette(1, 1);
        vignette.LoadImage(*bytes);
    }
}

// The library keeps ownership: the pointer is valid as long as the library lives, and null for an
// unknown name.
ShaderLibrary::ShaderPack* ShaderLibrary::GetShader(const std::string& name) const {
    auto it = packs_.find(name);
    return it == packs_.end() ? nullptr : it->second.get();
}

} // namespace qv
