/*
 * Holds the fragment program that Projector's quad is drawn with and registers it once under NAME.
 * Each component's Start calls Register, and later calls get the existing entry back.
 */
#include "characters/shadow/ProjectorShadowShader.h"

#include "engine/Shader.h"

#include <string>

namespace qv {
namespace {

// Fragments outside the unit box are discarded, which cuts the oversized quad down to the picture.
// Where both textures have alpha 1 and softness is 1, the result is 0.7 black, leaving 30 percent
// of the floor's colour.
const char* kFragment = R"(
in vec3 v_WorldPos;
uniform mat4 _Projector;
uniform sampler2D _ShadowTex;
uniform sampler2D _FalloffTex;
uniform float _Softness;
uniform float _Strength;
void main() {
    vec3 p = (_Projector * vec4(v_WorldPos, 1.0)).xyz;
    if (any(lessThan(p, vec3(0.0))) || any(greaterThan(p, vec3(1.0)))) discard;
    float shadow = texture(_ShadowTex, p.xy).a * texture(_FalloffTex, vec2(p.z, 0.5)).a;
    float a = clamp(shadow * _Softness * _Strength, 0.0, 1.0);
    if (a <= 0.0) discard;
    qv_Target = vec4(0.0, 0.0, 0.0, a);
}
)";

} // namespace

engine::Shader* ProjectorShadowShader::Register() {
    if (engine::Shader* existing = engine::Shader::Find(NAME)) return existing;
    engine::ShaderSource source;
    source.name = NAME;
    source.properties = {
        {"_ShadowTex", engine::ShaderPropertyType::Texture, {}, "black"},
        {"_FalloffTex", engine::ShaderPropertyType::Texture, {}, "black"},
        {"_Softness", engine::ShaderPropertyType::Float, {1.0f, 0, 0, 0}, ""},
        {"_Strength", engine::ShaderPropertyType::Float, {STRENGTH, 0, 0, 0}, ""},
    };
    engine::ShaderPass pass;
    pass.fragment = kFragment;
    pass.blend = engine::BlendMode::Alpha;
    // The quad is tested against depth so that nearer things hide it, but writes none, so it hides
    // nothing drawn after it.
    pass.zWrite = false;
    pass.zTest = true;
    pass.cull = engine::CullMode::Off;
    source.passes.push_back(pass);
    // Right after the opaque scene, before the other transparent things.
    source.renderQueue = 2500;
    return engine::Shader::Register(std::move(source));
}

} // namespace qv
