// The engine's shader library: unlit and lit surfaces for scenes, and the full-screen programs of
// the picture's post-processing pass. Keywords come in _ON/_OFF pairs; only the _ON one is tested.
#include "engine/EffectShaders.h"
#include "engine/Shader.h"

namespace engine::detail {

namespace {

// White is neutral in the shaders here that multiply the texel by _Color and the vertex colour.
ShaderProperty Tex(const char* name, const char* fallback = "white") {
    return {name, ShaderPropertyType::Texture, {}, fallback};
}
ShaderProperty Col(const char* name, Vector4 value = {1, 1, 1, 1}) { return {name, ShaderPropertyType::Color, value, ""}; }
// A float default travels in the first component of the property's vector.
ShaderProperty Flt(const char* name, float value) { return {name, ShaderPropertyType::Float, {value, 0, 0, 0}, ""}; }

// The pass covers the picture regardless of depth: without a depth test nothing already in the
// depth buffer can reject it, without depth writes it leaves that buffer alone, and with culling
// off the winding of the geometry does not matter.
ShaderPass FullScreen(std::string fragment) {
    ShaderPass p;
    p.fragment = std::move(fragment);
    p.zWrite = false;
    p.zTest = false;
    p.cull = CullMode::Off;
    return p;
}

// BuiltinShaders recognises this text by its pointer to mark plain copies. Like the other
// fragments it uses qv_ names without declaring them, so whatever builds the shader has to supply
// those declarations.
const char* kCopy = R"(
in vec2 v_Uv;
uniform sampler2D _MainTex;
void main() { qv_Target = texture(_MainTex, v_Uv); }
)";

// The weights add up to 1, so white stays white and a grey pixel keeps its value; alpha passes
// through.
const char* kGrey = R"(
in vec2 v_Uv;
uniform sampler2D _MainTex;
void main() {
    vec4 c = texture(_MainTex, v_Uv);
    qv_Target = vec4(vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114))), c.a);
}
)";

// The rows add up to 1.351, 1.203 and 0.937, so white would exceed the range and is clamped to (1,
// 1, 0.937).
const char* kSepia = R"(
in vec2 v_Uv;
uniform sampler2D _MainTex;
void main() {
    vec4 c = texture(_MainTex, v_Uv);
    vec3 s = vec3(dot(c.rgb, vec3(0.393, 0.769, 0.189)), dot(c.rgb, vec3(0.349, 0.686, 0.168)),
                  dot(c.rgb, vec3(0.272, 0.534, 0.131)));
    qv_Target = vec4(clamp(s, 0.0, 1.0), c.a);
}
)";

// Effects in order of application: pixelation moves the sampling point, then anti-aliasing,
// blurs and bloom work on the sampled picture, the colour filters and vignette follow, and the
// fades come last so that a fade to a colour ends on exactly that colour.
const char* kGlobalPost = R"(
in vec2 v_Uv;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform float _Fade;
uniform vec4 _Color;
uniform float _PixelSizeFar;

const vec3 LUMA = vec3(0.299, 0.587, 0.114);

vec3 Tap(vec2 uv) { return texture(_MainTex, uv).rgb; }

// Gaussian over 5 x 5 taps spaced by step pixels.
vec3 Blur(vec2 uv, float step) {
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int y = -2; y <= 2; ++y) {
        for (int x = -2; x <= 2; ++x) {
            float w = exp(-float(x * x + y * y) / 4.5);
            sum += w * Tap(uv + vec2(x, y) * step * _MainTex_TexelSize.xy);
            total += w;
        }
    }
    return sum / total;
}

vec3 Fxaa(vec2 uv) {
    vec2 t = _MainTex_TexelSize.xy;
    vec3 nw = Tap(uv + vec2(-1.0, -1.0) * t), ne = Tap(uv + vec2(1.0, -1.0) * t);
    vec3 sw = Tap(uv + vec2(-1.0, 1.0) * t), se = Tap(uv + vec2(1.0, 1.0) * t);
    vec3 m = Tap(uv);
    float lnw = dot(nw, LUMA), lne = dot(ne, LUMA), lsw = dot(sw, LUMA), lse = dot(se, LUMA), lm = dot(m, LUMA);
    float lo = min(lm, min(min(lnw, lne), min(lsw, lse)));
    float hi = max(lm, max(max(lnw, lne), max(lsw, lse)));
    vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
    float reduce = max((lnw + lne + lsw + lse) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * t;
    vec3 a = 0.5 * (Tap(uv + dir * (1.0 / 3.0 - 0.5)) + Tap(uv + dir * (2.0 / 3.0 - 0.5)));
    vec3 b = a * 0.5 + 0.25 * (Tap(uv - dir * 0.5) + Tap(uv + dir * 0.5));
    float lb = dot(b, LUMA);
    return (lb < lo || lb > hi) ? a : b;
}

void main() {
    float fade = clamp(_Fade, 0.0, 1.0);
    vec2 uv = v_Uv;
#ifdef FadeP_ON
    float block = max(1.0, mix(max(_PixelSizeFar, 1.0), 1.0, fade));
    vec2 size = _MainTex_TexelSize.zw;
    uv = (floor(uv * size / block) + 0.5) * block / size;
#endif
    vec4 source = texture(_MainTex, uv);
    vec3 c = source.rgb;
#ifdef FXAA_ON
    c = Fxaa(uv);
#endif
#ifdef Blur_ON
    c = Blur(uv, 1.5);
#endif
#ifdef FadeBl_ON
    if (fade < 1.0) c = mix(c, Blur(uv, 1.0 + 3.0 * (1.0 - fade)), 1.0 - fade * fade);
#endif
#ifdef Bloom_ON
    vec3 glow = vec3(0.0);
    for (int y = -2; y <= 2; ++y) {
        for (int x = -2; x <= 2; ++x) {
            vec3 s = Tap(uv + vec2(x, y) * 3.0 * _MainTex_TexelSize.xy);
            glow += max(s - vec3(0.6), vec3(0.0)) * exp(-float(x * x + y * y) / 4.5);
        }
    }
    c += glow * 0.35;
#endif
#ifdef BlackAndWhite_ON
    c = vec3(dot(c, LUMA));
#endif
#ifdef Sepia_ON
    c = vec3(dot(c, vec3(0.393, 0.769, 0.189)), dot(c, vec3(0.349, 0.686, 0.168)), dot(c, vec3(0.272, 0.534, 0.131)));
#endif
#ifdef Sevents_ON
    // Faded warm film: less saturation and contrast, lifted blacks, a yellow-orange cast.
    c = mix(vec3(dot(c, LUMA)), c, 0.75);
    c = mix(vec3(0.5), c, 0.85);
    c = c * vec3(1.08, 0.97, 0.78) + vec3(0.05, 0.03, 0.0);
#endif
#ifdef Vignette_ON
    float r = length(v_Uv - vec2(0.5)) * 1.41421356;
    c *= 1.0 - 0.7 * smoothstep(0.35, 1.0, r);
#endif
#ifdef FadeP_ON
    c *= mix(_Color.rgb, vec3(1.0), fade);
#endif
#ifdef Fade_ON
    c = mix(_Color.rgb, c, fade);
#endif
    qv_Target = vec4(clamp(c, 0.0, 1.0), source.a);
}
)";

const char* kUnlitColor = R"(
in vec4 v_Color;
uniform vec4 _Color;
void main() { qv_Target = _Color * v_Color; }
)";

// The texture transform scales by xy, then shifts by zw: with (2, 2, 0.5, 0) the coordinate (0.25,
// 0.5) samples at (1, 1).
const char* kUnlitTexture = R"(
in vec2 v_Uv;
in vec4 v_Color;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;
void main() { qv_Target = texture(_MainTex, v_Uv * _MainTex_ST.xy + _MainTex_ST.zw) * _Color * v_Color; }
)";

// The backdrop's screen mode: the colour screened over the texture, so dark colours keep its shading.
const char* kScreenTexture = R"(
in vec2 v_Uv;
in vec4 v_Color;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;
void main() {
    vec4 t = texture(_MainTex, v_Uv * _MainTex_ST.xy + _MainTex_ST.zw) * v_Color;
    qv_Target = vec4(1.0 - (1.0 - t.rgb) * (1.0 - _Color.rgb), t.a * _Color.a);
}
)";

// The colour is multiplied by the final alpha, after both tints, to suit the premultiplied blend
// mode set on its pass: full red at alpha 0.25 leaves as 0.25. Changing one without the other
// would make transparent parts too bright or too dark.
const char* kPremultUnlit = R"(
in vec2 v_Uv;
in vec4 v_Color;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;
void main() {
    vec4 c = texture(_MainTex, v_Uv * _MainTex_ST.xy + _MainTex_ST.zw) * _Color * v_Color;
    qv_Target = vec4(c.rgb * c.a, c.a);
}
)";

// Lambert over the lights plus the ambient colour. Point and spot lights fade to nothing at their
// range; a spot's edge is soft between its inner and outer cone. Built for each draw's lights
// (QV_LIGHTS): with the light's index and kind constant the compiler drops the loop and the tests.
const char* kLitTexture = R"(
in vec2 v_Uv;
in vec4 v_Color;
in vec3 v_Normal;
in vec3 v_WorldPos;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;
vec3 LightFrom(int i, float kind, vec3 n) {
    vec3 towards = -qv_LightDirection[i];
    float amount = 1.0;
    if (kind > 0.5) {
        vec3 d = qv_LightPosition[i].xyz - v_WorldPos;
        float dd = dot(d, d);
        towards = dd > 0.0 ? d * inversesqrt(dd) : n;
        float f = clamp(1.0 - dd * qv_LightParams[i].w, 0.0, 1.0);
        amount = f * f;
        if (kind > 1.5) {
            float c = dot(-towards, normalize(qv_LightDirection[i]));
            amount *= smoothstep(qv_LightParams[i].y, qv_LightParams[i].z, c);
        }
    }
    return max(dot(n, towards), 0.0) * amount * qv_LightColor[i].rgb;
}
void main() {
    vec4 albedo = texture(_MainTex, v_Uv * _MainTex_ST.xy + _MainTex_ST.zw) * _Color * v_Color;
    vec3 n = normalize(v_Normal);
    vec3 light = qv_Ambient.rgb;
#ifdef QV_LIGHTS
#if QV_LIGHTS > 0
    light += LightFrom(0, QV_LIGHT0, n);
#endif
#if QV_LIGHTS > 1
    light += LightFrom(1, QV_LIGHT1, n);
#endif
#if QV_LIGHTS > 2
    light += LightFrom(2, QV_LIGHT2, n);
#endif
#if QV_LIGHTS > 3
    light += LightFrom(3, QV_LIGHT3, n);
#endif
#else
    for (int i = 0; i < qv_LightCount; ++i) light += LightFrom(i, qv_LightPosition[i].w, n);
#endif
    qv_Target = vec4(albedo.rgb * light, albedo.a);
}
)";

// The single pass keeps ShaderPass's own defaults for depth, culling and blending. Callers that
// need other state change passes[0] on the result before moving it into the list.
ShaderSource Surface(const char* name, const char* fragment, std::vector<ShaderProperty> props) {
    ShaderSource s;
    s.name = name;
    s.properties = std::move(props);
    ShaderPass p;
    p.fragment = fragment;
    s.passes.push_back(p);
    return s;
}

} // namespace

// Builds a new list on every call: the copies and colour filters, the combined post-processing
// shader, the surfaces, and last the effect shaders. Sources are moved in, so their settings have
// to be complete before each push.
std::vector<ShaderSource> BuiltinShaders() {
    std::vector<ShaderSource> all;

    auto blit = [&](const char* name, const char* fragment) {
        ShaderSource s;
        s.name = name;
        s.properties = {Tex("_MainTex")};
        s.passes.push_back(FullScreen(fragment));
        // This compares pointers, not text, so it holds only for callers that pass kCopy itself; a
        // literal with the same words would not be marked.
        s.passes.back().copiesMainTex = fragment == kCopy;
        all.push_back(std::move(s));
    };
    blit("Hidden/BlitCopy", kCopy);
    blit("Quorvane/QuorvaneMobile-BLIT-CG", kCopy);
    blit("Quorvane/QuorvaneMobile-BLIT-BlackAndWhite-CG", kGrey);
    blit("Quorvane/QuorvaneMobile-BLIT-SEPIA-CG", kSepia);

    ShaderSource post;
    post.name = "Quorvane/QuorvaneMobile-GlobalPostRender-CG";
    // The defaults leave the picture unfaded: at _Fade 1 each fade block returns the colour it was
    // given. At 0.5 with _PixelSizeFar 100, FadeP uses blocks of 50.5 pixels and darkens halfway
    // to _Color, while FadeBl blurs with a step of 2.5 pixels at a weight of 0.75.
    post.properties = {Tex("_MainTex"), Flt("_Fade", 1.0f), Col("_Color", {0, 0, 0, 1}), Flt("_PixelSizeFar", 100.0f)};
    // Ten effects give twenty keywords. A name has to agree with the #ifdef in kGlobalPost and
    // with the filter and fade lists below, or its block is left out of the variant meant to have
    // it.
    for (const char* effect : {"FXAA", "Vignette", "BlackAndWhite", "Sepia", "Bloom", "Sevents", "Blur", "Fade", "FadeP",
                               "FadeBl"}) {
        post.keywords.push_back(std::string(effect) + "_ON");
        post.keywords.push_back(std::string(effect) + "_OFF");
    }
    // The picture's pass runs at most one image filter and one fade at a time, with or without FXAA.
    const std::vector<std::string> filters = {"Vignette", "BlackAndWhite", "Sepia", "Bloom", "Sevents", "Blur"};
    const std::vector<std::string> fades = {"Fade", "FadeP", "FadeBl"};
    // Lists every permitted combination: 2 FXAA states x 7 filter choices x 4 fade choices = 56
    // variants. Pairs such as Vignette with Sepia are not among them; adding a filter adds 8 more
    // variants.
    for (int fxaa = 0; fxaa < 2; ++fxaa) {
        // Index 0 stands for no filter and f for filters[f - 1], hence the inclusive bound; d
        // works the same way for the fades.
        for (std::size_t f = 0; f <= filters.size(); ++f) {
            for (std::size_t d = 0; d <= fades.size(); ++d) {
                std::vector<std::string> set{fxaa ? "FXAA_ON" : "FXAA_OFF"};
                // Each keyword is named in its on or off form, so a set always holds ten entries.
                // With f = 2 only i = 1 matches, giving BlackAndWhite_ON and _OFF for the other
                // filters; with f = 0 nothing matches.
                for (std::size_t i = 0; i < filters.size(); ++i) set.push_back(filters[i] + (i + 1 == f ? "_ON" : "_OFF"));
                for (std::size_t i = 0; i < fades.size(); ++i) set.push_back(fades[i] + (i + 1 == d ? "_ON" : "_OFF"));
                post.variants.push_back(std::move(set));
            }
        }
    }
    // All variants share this one text and differ only in which blocks are compiled. The vignette
    // measures from v_Uv, not from the pixelated point, so it stays smooth: full brightness up to
    // r = 0.35, falling to 1 - 0.7 = 0.3 in the corners, where r is 1.
    post.passes.push_back(FullScreen(kGlobalPost));
    all.push_back(std::move(post));

    all.push_back(Surface("Quorvane/QuorvaneMobile-SimpleColor-CG", kUnlitColor, {Col("_Color")}));
    all.push_back(Surface("Quorvane/QuorvaneMobile-SimpleTexture-CG", kUnlitTexture, {Tex("_MainTex"), Col("_Color")}));
    all.push_back(Surface("Quorvane/QuorvaneMobile-GlintSimpleTexture-CG", kScreenTexture, {Tex("_MainTex"), Col("_Color")}));
    ShaderSource lit = Surface("Quorvane/QuorvaneMobile-Character-CG", kLitTexture, {Tex("_MainTex"), Col("_Color")});
    // The fragment has two forms: with QV_LIGHTS defined it adds up to four lights of fixed kind,
    // otherwise it loops over qv_LightCount. Kinds are told apart at 0.5 and 1.5, so 0 is
    // directional, 1 a point and 2 a spot. The falloff is squared: a light of range 10 (w = 0.01)
    // at distance 5 gives 1 - 0.25 = 0.75, hence 0.5625 of its strength.
    lit.passes[0].specialisesLights = true;
    all.push_back(std::move(lit));

    ShaderSource premult = Surface("Quorvane/FX/PremultUnlit-CG", kPremultUnlit, {Tex("_MainTex"), Col("_Color")});
    premult.passes[0].blend = BlendMode::Premultiplied;
    // See-through surfaces must not write depth, or they would hide what is drawn behind them
    // later.
    premult.passes[0].zWrite = false;
    premult.renderQueue = 3000;
    all.push_back(std::move(premult));
    // The entries are moved out, so EffectShaders must hand over a list that nobody else goes on
    // using.
    for (ShaderSource& effect : EffectShaders()) all.push_back(std::move(effect));
    return all;
}

} // namespace engine::detail
