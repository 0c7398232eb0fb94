#pragma once
// The skin texture mixer: pass 0 draws a layer tinted by "_Color" with "_Alpha" and combines it with
// the mix below ("_BackgroundTex", read at the same texel) by "_BlendMode" (the seventeen modes of
// DovinaTextureCustomizer::BlendModes; 0 blends over the target); pass 1 copies "_MainTex" as it is.
namespace engine {
class Shader;
}

namespace qv {

class DovinaTextureMixerShader {
public:
    static constexpr const char* NAME = "DOVINA/TransparentTextureMixer";
    // Registers the program once under NAME (or under name, for a base model that names its own).
    static engine::Shader* Register(const char* name = NAME);
};

} // namespace qv
