#pragma once
// The named shader packs the preview's post-processing material is made from. Built once at
// start-up and published through ShaderService.
#include "engine/Vector4.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Material;
class Shader;
class Texture;
} // namespace engine

namespace qv {

class ShaderLibrary {
public:
    class ShaderPack {
    public:
        using Parameters = std::map<std::string, engine::Vector4>;

        explicit ShaderPack(engine::Shader* program, std::optional<Parameters> textureParameters = std::nullopt)
            : ShaderProgram(program), TextureParameters(std::move(textureParameters)) {}

        // Puts the pack's shader on the material with the overlay (null allowed) as "_Overlay" and
        // the pack's parameters as vectors, leaving out names the shader does not declare. A null
        // material is left alone.
        void Apply(engine::Material* material, engine::Texture* overlayTexture) const;

        engine::Shader* ShaderProgram;
        std::optional<Parameters> TextureParameters;
    };

    // Holds "PreviewBlit", "BlackAndWhite" and "Sepia".
    ShaderLibrary();
    // None for a name it does not hold.
    ShaderPack* GetShader(const std::string& name) const;

private:
    std::map<std::string, std::unique_ptr<ShaderPack>> packs_;
};

// The name the packs are used by elsewhere.
using ShaderPack = ShaderLibrary::ShaderPack;

} // namespace qv
