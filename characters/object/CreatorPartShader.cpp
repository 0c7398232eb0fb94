/*
 * Registers one gradient-ramp fragment shader under the default name and the names in the part
 * table, leaving names that already have a shader alone, so a repeated call adds nothing.
 */
#include "characters/object/CreatorPartShader.h"

#include "characters/graphics/ShaderHelp.h"
#include "engine/Shader.h"

#include <set>
#include <string>

namespace qv {
namespace {

// More light reads further left in the ramp: with no light the value is 0.45 and the lookup is at
// 0.55, while a light faced head-on gives 1.0 and the lookup is held at 0.01, just inside the
// edge.
const char* kFragment = R"(
in vec3 v_Normal;
in vec4 v_Color;
uniform sampler2D _ItemGradient;
uniform float _GradientRow;
void main() {
    vec3 n = normalize(v_Normal);
    float light = 0.45;
    if (qv_LightCount > 0) light += 0.55 * max(dot(n, -normalize(qv_LightDirection[0])), 0.0);
    // A vertex alpha below one names its own row: the head's lips and brows read theirs.
    float row = v_Color.a < 0.99 ? v_Color.a : _GradientRow;
    vec3 ramp = texture(_ItemGradient, vec2(clamp(1.0 - light, 0.01, 0.99), row)).rgb;
    qv_Target = vec4(ramp * v_Color.rgb, 1.0);
}
)";

} // namespace

void CreatorPartShader::Register() {
    // A set, because parts may share a shader name and it should be registered once.
    std::set<std::string> names = {ShaderHelp::kCreatorDefault};
    for (const auto& [part, name] : ShaderHelp::creatorShaders()) names.insert(name);
    for (const std::string& name : names) {
        if (engine::Shader::Find(name)) continue;
        engine::ShaderSource source;
        source.name = name;
        source.properties = {
            {"_ItemGradient", engine::ShaderPropertyType::Texture, {}, "white"},
            {"_GradientRow", engine::ShaderPropertyType::Float, {BAND_ROW, 0, 0, 0}, ""},
        };
        engine::ShaderPass pass;
        pass.fragment = kFragment;
        source.passes.push_back(pass);
        engine::Shader::Register(std::move(source));
    }
}

} // namespace qv
