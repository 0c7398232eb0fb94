/*
 * Registers the shader under NAME on the first call and returns the one already found on later
 * calls.
 */
#include "avatar/textures/DovinaBodyMaskShader.h"

#include "engine/Shader.h"

namespace qv {
namespace {

// Stretches 0 to 1 over clip space, -1 to 1, so an x of 0.25 becomes -0.5.
const char* kVertex = R"(
void main() { gl_Position = vec4(qv_Position.xy * 2.0 - 1.0, 0.0, 1.0); }
)";

const char* kFragment = R"(
void main() { qv_Target = vec4(0.0, 0.0, 0.0, 1.0); }
)";

} // namespace

engine::Shader* DovinaBodyMaskShader::Register() {
    if (engine::Shader* existing = engine::Shader::Find(NAME)) return existing;
    engine::ShaderSource source;
    source.name = NAME;
    engine::ShaderPass pass;
    pass.vertex = kVertex;
    pass.fragment = kFragment;
    pass.zWrite = false;
    pass.zTest = false;
    pass.cull = engine::CullMode::Off;
    source.passes.push_back(pass);
    return engine::Shader::Register(std::move(source));
}

} // namespace qv
