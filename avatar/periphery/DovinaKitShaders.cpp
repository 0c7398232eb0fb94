/*
 * Builds the sticker and room shaders as source text and registers them under fixed names. Each
 * getter looks the name up first, so repeated calls return the registered shader. The room's
 * fragment code and its property list are both generated from RoomItems, which keeps their names
 * in step.
 */
#include "avatar/periphery/DovinaKitShaders.h"

#include "engine/Shader.h"

#include <string>

namespace qv {

namespace {

// Depth writing, depth testing and culling are off, so the pass draws regardless of depth or
// facing.
engine::ShaderPass FullScreen(std::string fragment) {
    engine::ShaderPass p;
    p.fragment = std::move(fragment);
    p.zWrite = false;
    p.zTest = false;
    p.cull = engine::CullMode::Off;
    return p;
}

engine::ShaderProperty Tex(std::string name) { return {std::move(name), engine::ShaderPropertyType::Texture, {}, "black"}; }
engine::ShaderProperty Flt(std::string name, float value) { return {std::move(name), engine::ShaderPropertyType::Float, {value, 0, 0, 0}, ""}; }

// Lays the avatar over the art by the avatar's alpha and keeps the larger alpha: art 0.5 under
// avatar 1 gives the avatar's colour at alpha 1.
const char* kSticker = R"(
in vec2 v_Uv;
uniform sampler2D _MainTex;
uniform sampler2D _AvatarTex;
void main() {
    vec4 art = texture(_MainTex, v_Uv);
    vec4 avatar = texture(_AvatarTex, v_Uv);
    qv_Target = vec4(mix(art.rgb, avatar.rgb, avatar.a), max(art.a, avatar.a));
}
)";

// Room coordinates run from the top left; an item's _ST places it: scale xy is its size, offset zw
// its top left corner.
std::string RoomFragment() {
    std::string uniforms = "in vec2 v_Uv;\nuniform vec4 _Color;\nuniform float _Fill;\n";
    std::string body = "    vec2 p = vec2(v_Uv.x, 1.0 - v_Uv.y);\n    vec3 c = _Color.rgb;\n";
    // Layers are applied in list order, so a later item covers an earlier one; reordering
    // RoomItems changes what is in front.
    for (const char* item : DovinaKitShaders::RoomItems) {
        const std::string n(item);
        uniforms += "uniform sampler2D " + n + "Tex;\nuniform vec4 " + n + "Tex_ST;\nuniform float " + n + "Alpha;\n";
        body += "    c = Layer(c, p, " + n + "Tex, " + n + "Tex_ST, " + n + "Alpha);\n";
    }
    // The size check also prevents a division by zero. With size (0.5, 0.25) and corner (0.25,
    // 0.5), point (0.5, 0.625) maps to (0.5, 0.5), the item's centre.
    const std::string layer = R"(
vec3 Layer(vec3 c, vec2 p, sampler2D tex, vec4 st, float alpha) {
    if (st.x <= 0.0 || st.y <= 0.0 || alpha <= 0.0) return c;
    vec2 t = (p - st.zw) / st.xy;
    if (t.x < 0.0 || t.x > 1.0 || t.y < 0.0 || t.y > 1.0) return c;
    vec4 s = texture(tex, vec2(t.x, 1.0 - t.y));
    return mix(c, s.rgb, clamp(s.a * alpha, 0.0, 1.0));
}
)";
    // _Fill fades from the plain _Color at 0 to the layered room at 1, and the output is opaque.
    return uniforms + layer + "void main() {\n" + body + "    qv_Target = vec4(mix(_Color.rgb, c, clamp(_Fill, 0.0, 1.0)), 1.0);\n}\n";
}

} // namespace

engine::Shader* DovinaKitShaders::Sticker() {
    if (engine::Shader* found = engine::Shader::Find(StickerShaderName)) return found;
    engine::ShaderSource s;
    s.name = StickerShaderName;
    s.properties = {Tex("_MainTex"), Tex("_AvatarTex")};
    s.passes.push_back(FullScreen(kSticker));
    return engine::Shader::Register(std::move(s));
}

engine::Shader* DovinaKitShaders::Room() {
    if (engine::Shader* found = engine::Shader::Find(RoomShaderName)) return found;
    engine::ShaderSource s;
    s.name = RoomShaderName;
    s.properties = {{"_Color", engine::ShaderPropertyType::Color, {1, 1, 1, 1}, ""}, Flt("_Fill", 1.0f)};
    for (const char* item : RoomItems) {
        s.properties.push_back(Tex(std::string(item) + "Tex"));
        // Alpha starts at 0, where Layer returns the colour beneath, so an item stays invisible
        // until its alpha is set.
        s.properties.push_back(Flt(std::string(item) + "Alpha", 0.0f));
    }
    s.passes.push_back(FullScreen(RoomFragment()));
    return engine::Shader::Register(std::move(s));
}

} // namespace qv
