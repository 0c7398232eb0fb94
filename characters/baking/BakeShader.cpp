/*
 * Registers one and the same program pair under each bake shader name that ShaderHelp lists, plus
 * its default name. The vertex stage places a mesh either by its texture coordinates or by the
 * usual matrices, and the fragment stage multiplies main texture, tint, vertex colour and a
 * gradient sample. OffscreenTextureBaker::Initialize calls Register before anything is drawn, and
 * RenderItem then switches _ScreenMode on and off around each render.
 */
#include "characters/baking/BakeShader.h"

#include "characters/graphics/ShaderHelp.h"
#include "characters/object/CreatorPartShader.h"
#include "engine/Shader.h"

#include <set>
#include <string>

namespace qv {
namespace {

// Our targets keep their rows bottom first, as textures do: with "_YFlip" 1 the v axis runs up
// the rows, so a texel read back lands where the coordinate samples it. GL's pixel centres already
// sit on the atlas texels' centres, so "_PixelCorrection" moves nothing here.
const char* kVertex = R"(
uniform float _ScreenMode;
uniform float _YFlip;
uniform float _PixelCorrection;
out vec2 v_Uv;
out vec2 v_Uv2;
out vec4 v_Color;
out vec3 v_Normal;
out vec3 v_WorldPos;
void main() {
    vec4 world = qv_ObjectToWorld * vec4(qv_Position, 1.0);
    v_WorldPos = world.xyz;
    v_Normal = transpose(mat3(qv_WorldToObject)) * qv_Normal;
    v_Uv = qv_Uv;
    v_Uv2 = qv_Uv2;
    v_Color = qv_Color;
    if (_ScreenMode > 0.5) {
        float flip = _YFlip > 0.5 ? 1.0 : -1.0;
        gl_Position = vec4(qv_Uv.x * 2.0 - 1.0, (qv_Uv.y * 2.0 - 1.0) * flip, 0.0, 1.0);
    } else {
        gl_Position = qv_MatrixVP * world;
    }
}
)";

// Vertex alpha selects a gradient row here: 0.25 samples the ramp at v 0.25, while 1.0 is past the
// 0.99 limit and falls back to _GradientRow. As alpha is not opacity, the output alpha is fixed to
// 1.
const char* kFragment = R"(
in vec2 v_Uv;
in vec4 v_Color;
uniform sampler2D _MainTex;
uniform sampler2D _ItemGradient;
uniform float _GradientRow;
uniform vec4 _Color;
uniform float _ScreenMode;
void main() {
    // A creator part takes its colour from its gradient row: the lit end of it, as the film's
    // lights shade the atlas again.
    float row = v_Color.a < 0.99 ? v_Color.a : _GradientRow;
    vec3 ramp = texture(_ItemGradient, vec2(0.01, row)).rgb;
    vec4 c = texture(_MainTex, v_Uv) * _Color * vec4(v_Color.rgb, 1.0) * vec4(ramp, 1.0);
    qv_Target = vec4(c.rgb, 1.0);
}
)";

} // namespace

void BakeShader::Register() {
    // A set, so a name shared by several parts is registered once.
    std::set<std::string> names;
    for (const auto& [part, name] : ShaderHelp::bakeShaders()) names.insert(name);
    names.insert(ShaderHelp::kBakeDefault);
    for (const std::string& name : names) {
        // Each baker's Initialize comes through here, so names already in the library are left as
        // they are.
        if (engine::Shader::Find(name)) continue;
        engine::ShaderSource source;
        source.name = name;
        // _ScreenMode defaults to 0: a material draws normally until the baker raises it.
        source.properties = {
            {"_MainTex", engine::ShaderPropertyType::Texture, {}, "white"},
            {"_Color", engine::ShaderPropertyType::Color, {1, 1, 1, 1}, ""},
            {"_ItemGradient", engine::ShaderPropertyType::Texture, {}, "white"},
            {"_GradientRow", engine::ShaderPropertyType::Float, {CreatorPartShader::BAND_ROW, 0, 0, 0}, ""},
            {"_Bump", engine::ShaderPropertyType::Texture, {}, "grey"},
            {"_ScreenMode", engine::ShaderPropertyType::Float, {0, 0, 0, 0}, ""},
            {"_YFlip", engine::ShaderPropertyType::Float, {1, 0, 0, 0}, ""},
            {"_PixelCorrection", engine::ShaderPropertyType::Float, {0, 0, 0, 0}, ""},
        };
        engine::ShaderPass pass;
        pass.vertex = kVertex;
        pass.fragment = kFragment;
        // Flattening onto texture coordinates can reverse a triangle's winding, as on mirrored
        // islands, and culling would then leave holes in the atlas.
        pass.cull = engine::CullMode::Off;
        source.passes.push_back(pass);
        engine::Shader::Register(std::move(source));
    }
}

} // namespace qv
