/*
 * Turns a body's materials and renderers to the film's look. ApplyLighting finds the direct child
 * "body", filters by mesh name and then by material name, and passes the full renderer list,
 * unfiltered, to ApplyFilmRendererSettings. The light ramp is a static that Start fills, so a
 * loader has to have started before ApplyLighting can hand the ramp to materials.
 */
#include "characters/dovina/DovinaShaderLoader.h"

#include "characters/graphics/ShaderHelp.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cctype>

namespace qv {
namespace {

// A substring test on a lowercased copy: "Eyebrow_Mesh" is refused through "eye", while "Body"
// passes.
bool NamesNone(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* part : {"eye", "eyelash", "hair", "glasses"}) {
        if (text.find(part) != std::string::npos) return false;
    }
    return true;
}

bool NamesNoneAsWritten(const std::string& text) {
    for (const char* part : {"eye", "eyelash", "hair", "glasses"}) {
        if (text.find(part) != std::string::npos) return false;
    }
    return true;
}

} // namespace

void DovinaShaderLoader::Start() {
    LIGHTRAMP_TEXTURE = ShaderHelp::GetTextureResource<engine::Texture2D>(TextureResources::LightRamp);
}

void DovinaShaderLoader::ApplyLighting(engine::Object& object) {
    engine::Transform* body = nullptr;
    for (engine::Transform* child : object.GetTransform().Children()) {
        // The match is exact, so "Body" does not count; with several matches the last one is kept.
        if (child->GetObject().Name() == "body") body = child;
    }
    if (!body) return;
    engine::Shader* shader = ShaderHelp::GetPartManuscriptShader(CharacterParts::Top);
    const std::vector<engine::SkinnedMeshRenderer*> renderers = body->GetObject().GetComponentsInChildren<engine::SkinnedMeshRenderer>(true);
    for (engine::SkinnedMeshRenderer* renderer : renderers) {
        const engine::Mesh* mesh = renderer->SharedMesh();
        if (!mesh || !NamesNone(mesh->Name())) continue;
        // These are the shared materials, so the new shader also shows on other renderers that use
        // them.
        for (engine::Material* material : renderer->SharedMaterials()) {
            if (!material || !NamesNoneAsWritten(material->Name())) continue;
            material->SetShader(shader);
            material->SetTexture("_LightRamp", LIGHTRAMP_TEXTURE);
        }
    }
    ApplyFilmRendererSettings(renderers);
}

void DovinaShaderLoader::ApplyFilmRendererSettings(const std::vector<engine::SkinnedMeshRenderer*>& renderers) {
    for (engine::SkinnedMeshRenderer* r : renderers) {
        r->SetLightProbes(engine::LightProbeUsage::BlendProbes);
        r->SetReflectionProbes(engine::ReflectionProbeUsage::BlendProbes);
        r->SetReceiveShadows(true);
        r->SetShadowCasting(engine::ShadowCastingMode::On);
        r->SetUpdateWhenOffscreen(true);
    }
}

} // namespace qv
