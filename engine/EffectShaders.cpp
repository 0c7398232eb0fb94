/*
 * Builds the descriptions of three shaders: camera-facing particles, a cloudy sky and a picture
 * overlay. Each pairs embedded GLSL with property defaults and the draw state of a single pass.
 * The uniforms declared in the GLSL match properties by name, so the two must be renamed together;
 * the qv_ names are not declared here and have to come from the shader layer.
 */
#include "engine/EffectShaders.h"

namespace engine::detail {

namespace {

// The four corners of a particle sit at one point; they spread out in view space, so the quad
// always faces the camera.
const char* kParticleVertex = R"(
out vec2 v_Uv;
out vec4 v_Color;
void main() {
    vec4 view = qv_MatrixV * (qv_ObjectToWorld * vec4(qv_Position, 1.0));
    view.xy += qv_Uv2;
    v_Uv = qv_Uv;
    v_Color = qv_Color;
    gl_Position = qv_MatrixP * view;
}
)";

// A soft round mote.
const char* kParticleFragment = R"(
in vec2 v_Uv;
in vec4 v_Color;
uniform vec4 _Color;
void main() {
    float r = length(v_Uv - vec2(0.5)) * 2.0;
    float a = clamp(1.0 - r * r, 0.0, 1.0);
    vec4 c = _Color * v_Color;
    qv_Target = vec4(c.rgb, clamp(c.a, 0.0, 1.0) * a);
}
)";

// Sky with bands of cloud drifting sideways at _Speed texture widths per second of _CustomTime.
const char* kDriftingSky = R"(
in vec2 v_Uv;
uniform vec4 _Color;
uniform vec4 _CloudColor;
uniform float _CustomTime;
uniform float _Speed;
float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float Noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), u.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), u.x), u.y);
}
void main() {
    vec2 p = vec2(v_Uv.x * 3.0 + _CustomTime * _Speed, v_Uv.y * 2.0);
    float n = Noise(p * 2.0) * 0.6 + Noise(p * 4.0 + 7.0) * 0.3 + Noise(p * 8.0 + 3.0) * 0.1;
    float cloud = smoothstep(0.45, 0.75, n);
    vec3 sky = mix(_Color.rgb * 0.85, _Color.rgb, v_Uv.y);
    qv_Target = vec4(mix(sky, _CloudColor.rgb, cloud * _CloudColor.a), 1.0);
}
)";

ShaderProperty Colour(const char* name, Vector4 value) { return {name, ShaderPropertyType::Color, value, ""}; }
// A float travels in the first component of the vector; the other three are zero.
ShaderProperty Number(const char* name, float value) { return {name, ShaderPropertyType::Float, {value, 0, 0, 0}, ""}; }

} // namespace

std::vector<ShaderSource> EffectShaders() {
    std::vector<ShaderSource> all;

    ShaderSource particles;
    particles.name = "Quorvane/FX/MeshParticle-CG";
    particles.properties = {Colour("_Color", {1, 1, 1, 1}), Number("_CustomTime", 0.0f), Number("_ZTest", 8.0f),
                            Number("_SrcMode", 5.0f), Number("_DstMode", 10.0f)};
    ShaderPass pass;
    // The particle pass brings its own vertex stage to spread the corners by the second texture
    // coordinates. The sky and overlay passes leave theirs at ShaderPass's default.
    pass.vertex = kParticleVertex;
    pass.fragment = kParticleFragment;
    // The fragment's alpha falls from 1 at the centre to 0 at the inscribed circle, with 0.75
    // halfway, so blending hides the square corners.
    pass.blend = BlendMode::Alpha;
    // Without depth writes, the transparent part of one quad cannot cut out another drawn after
    // it.
    pass.zWrite = false;
    pass.zTest = false;
    pass.cull = CullMode::Off;
    particles.passes.push_back(pass);
    particles.renderQueue = 3100;
    all.push_back(std::move(particles));

    ShaderSource sky;
    sky.name = "Quorvane/FX/DriftingSky-CG";
    sky.properties = {Colour("_Color", {0.55f, 0.75f, 0.95f, 1}), Colour("_CloudColor", {1, 1, 1, 0.8f}),
                      Number("_CustomTime", 0.0f), Number("_Speed", 0.05f)};
    ShaderPass skyPass;
    // The three noise weights add up to 1, so n stays within 0 to 1. At n = 0.6 smoothstep gives
    // 0.5, and with the default cloud alpha of 0.8 the pixel is 40% cloud.
    skyPass.fragment = kDriftingSky;
    sky.passes.push_back(skyPass);
    all.push_back(std::move(sky));

    // A picture laid over a finished frame or the screen (the watermark, the overlay subtitles).
    ShaderSource overlay;
    overlay.name = "Quorvane/Overlay-Alpha";
    overlay.properties = {{"_MainTex", ShaderPropertyType::Texture, {}, "black"}};
    ShaderPass overlayPass;
    overlayPass.fragment = R"(
in vec2 v_Uv;
uniform sampler2D _MainTex;
void main() { qv_Target = texture(_MainTex, v_Uv); }
)";
    // The picture's own alpha decides how much of the frame beneath shows through.
    overlayPass.blend = BlendMode::Alpha;
    overlayPass.zWrite = false;
    overlayPass.zTest = false;
    overlayPass.cull = CullMode::Off;
    overlay.passes.push_back(overlayPass);
    all.push_back(std::move(overlay));
    return all;
}

} // namespace engine::detail
