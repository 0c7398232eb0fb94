#pragma once
// The shaders of each character part in the creator, in the bake and in films, and the shared
// textures they are fed. Shaders are found by name in the engine's registry.
#include "characters/data/CharacterParts.h"
#include "characters/graphics/TextureResource.h"
#include "characters/graphics/TextureResources.h"
#include "engine/Shader.h"

#include <map>
#include <string>

namespace qv {

class ShaderHelp {
public:
    static const std::map<CharacterParts, std::string>& creatorShaders();
    static const std::map<CharacterParts, std::string>& bakeShaders();
    static const std::map<CharacterParts, std::string>& manuscriptShaders();
    static const std::map<TextureResources, TextureResource>& textureResources();

    // The part's entry, or the table's default for a part it lacks; null while no shader of that
    // name is registered.
    static engine::Shader* GetPartCreatorShader(CharacterParts part);
    static engine::Shader* GetPartBakeShader(CharacterParts part);
    static engine::Shader* GetPartManuscriptShader(CharacterParts part);
    static std::string PartShaderName(const std::map<CharacterParts, std::string>& table, CharacterParts part,
                                      const std::string& fallback);

    template <class T>
    static T* GetTextureResource(TextureResources resource) {
        const auto& resources = textureResources();
        const auto it = resources.find(resource);
        return it == resources.end() ? nullptr : it->second.GetResource<T>();
    }

    static constexpr const char* kCreatorDefault = "Quorvane/QuorvaneMobile-SoftLightRampBlend-CG";
    static constexpr const char* kBakeDefault = "Quorvane/QuorvaneMobile-SoftLightRampBlend-Bake-CG";
    static constexpr const char* kFilmDefault = "Quorvane/QuorvaneMobile-Character-CG";
};

} // namespace qv
