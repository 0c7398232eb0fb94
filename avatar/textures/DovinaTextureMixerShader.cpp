/*
 * Builds a two-pass GLSL program and registers it with the engine under a name. In pass 0, modes 1
 * to 16 fetch the mix at the fragment's own pixel, so the background texture must match the
 * target's size; the channel result is clamped, then faded in by the layer's alpha. Multiply with
 * 0.8 below, 0.5 on top and alpha 0.5 gives 0.4, then 0.6. A mode outside 1 to 16 outputs
 * premultiplied colour and leaves the combining to the blend state.
 */
#include "avatar/textures/DovinaTextureMixerShader.h"

#include "engine/Shader.h"

namespace qv {
namespace {

// b is the mix below, s the tinted layer; every channel apart.
const char* kMix = R"(
in vec2 v_Uv;
uniform sampler2D _MainTex;
uniform sampler2D _BackgroundTex;
uniform vec4 _Color;
uniform float _BlendMode;
uniform float _Alpha;

float Burn(float b, float s) {
    if (b >= 1.0) return 1.0;
    if (s <= 0.0) return 0.0;
    return 1.0 - min(1.0, (1.0 - b) / s);
}
float Dodge(float b, float s) {
    if (b <= 0.0) return 0.0;
    if (s >= 1.0) return 1.0;
    return min(1.0, b / (1.0 - s));
}
float Soft(float b, float s) {
    if (s <= 0.5) return b - (1.0 - 2.0 * s) * b * (1.0 - b);
    float d = b <= 0.25 ? ((16.0 * b - 12.0) * b + 4.0) * b : sqrt(b);
    return b + (2.0 * s - 1.0) * (d - b);
}
float Hard(float b, float s) { return s <= 0.5 ? 2.0 * b * s : 1.0 - 2.0 * (1.0 - b) * (1.0 - s); }
float Vivid(float b, float s) { return s <= 0.5 ? Burn(b, 2.0 * s) : Dodge(b, 2.0 * s - 1.0); }
float Pin(float b, float s) { return s <= 0.5 ? min(b, 2.0 * s) : max(b, 2.0 * s - 1.0); }

float Channel(int mode, float b, float s) {
    switch (mode) {
    case 1: return b + s;
    case 2: return min(b, s);
    case 3: return b * s;
    case 4: return Burn(b, s);
    case 5: return b + s - 1.0;
    case 6: return 1.0 - (1.0 - b) * (1.0 - s);
    case 7: return Dodge(b, s);
    case 8: return b + s;
    case 9: return Hard(s, b);
    case 10: return Soft(b, s);
    case 11: return Hard(b, s);
    case 12: return Vivid(b, s);
    case 13: return b + 2.0 * s - 1.0;
    case 14: return Pin(b, s);
    case 15: return abs(b - s);
    case 16: return b + s - 2.0 * b * s;
    default: return s;
    }
}

void main() {
    vec4 layer = texture(_MainTex, v_Uv);
    vec3 s = layer.rgb * _Color.rgb;
    float a = clamp(layer.a * _Alpha, 0.0, 1.0);
    int mode = int(_BlendMode + 0.5);
    if (mode <= 0 || mode > 16) {
        // Blended over the target (premultiplied).
        qv_Target = vec4(s * a, a);
        return;
    }
    vec4 below = texelFetch(_BackgroundTex, ivec2(gl_FragCoord.xy), 0);
    vec3 mixed = vec3(Channel(mode, below.r, s.r), Channel(mode, below.g, s.g), Channel(mode, below.b, s.b));
    qv_Target = vec4(mix(below.rgb, clamp(mixed, 0.0, 1.0), a), 1.0);
}
)";

// Tint, alpha and mode have no effect here, and the source alpha is written along with the colour.
const char* kCopy = R"(
in vec2 v_Uv;
uniform sampler2D _MainTex;
void main() { qv_Target = texture(_MainTex, v_Uv); }
)";

// Depth testing and writing are off so that layers land purely in draw order, and culling is off
// so that triangles with mirrored UVs, whose winding is reversed, still draw.
engine::ShaderPass Pass(const char* fragment, engine::BlendMode blend) {
    engine::ShaderPass pass;
    pass.fragment = fragment;
    pass.blend = blend;
    pass.zWrite = false;
    pass.zTest = false;
    pass.cull = engine::CullMode::Off;
    return pass;
}

} // namespace

engine::Shader* DovinaTextureMixerShader::Register(const char* name) {
    // Repeated calls with one name return the existing registration, so the program is not built
    // again.
    if (engine::Shader* existing = engine::Shader::Find(name)) return existing;
    engine::ShaderSource source;
    source.name = name;
    // With these defaults a layer whose tint, alpha and mode are not set is drawn untinted, at its
    // own alpha, in mode 0.
    source.properties = {
        {"_MainTex", engine::ShaderPropertyType::Texture, {}, "white"},
        {"_BackgroundTex", engine::ShaderPropertyType::Texture, {}, "white"},
        {"_Color", engine::ShaderPropertyType::Color, {1, 1, 1, 1}, ""},
        {"_BlendMode", engine::ShaderPropertyType::Float, {0, 0, 0, 0}, ""},
        {"_Alpha", engine::ShaderPropertyType::Float, {1, 0, 0, 0}, ""},
    };
    // Pass 0: a mode-0 layer blends over what is there; the others write the finished mix (alpha 1).
    source.passes.push_back(Pass(kMix, engine::BlendMode::Premultiplied));
    // The push order gives the pass index: the copy must stay second to be pass 1.
    source.passes.push_back(Pass(kCopy, engine::BlendMode::Opaque));
    return engine::Shader::Register(std::move(source));
}

} // namespace qv
