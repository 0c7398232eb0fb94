// The program cache: each shader pass and keyword set compiled and linked once per device.
#include "engine/gl/GlBackend.h"

#include "engine/Log.h"

#include <memory>
#include <string>
#include <utility>

namespace engine::detail::opengl {

namespace {

// Prefixed to both stages of each program. Every qv_ name here has an entry in the table near the
// end of ProgramFor: a qv_ uniform added without one gets no stored location, and it does not
// reach the material uniforms either, so nothing would set it. The light arrays hold four entries.
const char* kCommon = R"(
uniform mat4 qv_ObjectToWorld;
uniform mat4 qv_WorldToObject;
uniform mat4 qv_MatrixV;
uniform mat4 qv_MatrixP;
uniform mat4 qv_MatrixVP;
uniform vec3 qv_WorldSpaceCameraPos;
uniform int qv_LightCount;
uniform vec3 qv_LightDirection[4];
uniform vec4 qv_LightColor[4];
uniform vec4 qv_LightPosition[4];
uniform vec4 qv_LightParams[4];
uniform vec4 qv_Ambient;
uniform vec4 qv_Time;
uniform vec4 qv_ScreenParams;
)";

// The locations are fixed by hand because MeshOf lays out its vertex array by the same numbers, 0
// for position up to 5 for colour. Change both together, or attributes read each other's floats.
const char* kVertexInputs = R"(
layout(location = 0) in vec3 qv_Position;
layout(location = 1) in vec3 qv_Normal;
layout(location = 2) in vec4 qv_Tangent;
layout(location = 3) in vec2 qv_Uv;
layout(location = 4) in vec2 qv_Uv2;
layout(location = 5) in vec4 qv_Color;
)";

// Stands in for a pass whose vertex source is empty. The normal goes through the transposed
// inverse so that it stays perpendicular to a surface scaled unevenly; it is not normalised here.
const char* kStandardVertex = R"(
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
    gl_Position = qv_MatrixVP * world;
}
)";

} // namespace

// Returns 0 after logging when the stage fails, with the shader object already deleted; otherwise
// the caller owns the returned name and must delete it.
GLuint GlBackend::Compile(GLenum stage, const std::string& source, const std::string& shaderName) {
    GLuint s = gl.CreateShader(stage);
    const char* text = source.c_str();
    gl.ShaderSource(s, 1, &text, nullptr);
    gl.CompileShader(s);
    GLint ok = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error("Shader '" + shaderName + "': " + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                   " stage does not compile: " + log);
        gl.DeleteShader(s);
        return 0;
    }
    return s;
}

Program* GlBackend::ProgramFor(const Shader& shader, int pass, const std::string& keywords) {
    auto* g = dynamic_cast<GlPrograms*>(shader.Gpu());
    // State from another device or an older shader version is replaced as a whole, so all its
    // variants are built again as they are asked for.
    if (!g || g->device != Serial() || g->version != shader.Version()) {
        auto made = std::make_unique<GlPrograms>();
        made->device = Serial();
        made->version = shader.Version();
        g = made.get();
        shader.SetGpu(std::move(made));
    }
    // Pass 0 with "FOG QV_LIGHTS=2" gives the key "0|FOG QV_LIGHTS=2". The text is compared as it
    // stands, so the same words in another order make a second program.
    std::string key = std::to_string(pass) + "|" + keywords;
    auto it = g->variants.find(key);
    if (it != g->variants.end()) return it->second.ok ? &it->second : nullptr;
    // The entry goes in before anything is compiled. A build that fails leaves it without ok, and
    // later lookups return null at once instead of compiling and logging on every draw.
    Program& p = g->variants[key];
    ++programsBuilt_;
    // Builds for a draw's lights are made on first use (a handful per scene) without a warning.
    if (warmedUp_ && keywords.find("QV_LIGHTS=") == std::string::npos) {
        Log::Warning("Shader '" + shader.Name() + "': variant \"" + keywords +
                     "\" was not built at start-up; compiling it now");
    }
    const ShaderPass& sp = shader.Pass(pass);
    // GLSL wants the version line before all else, and the defines must precede the code that
    // tests them. "FOG QV_LIGHTS=2" adds "#define FOG 1" and "#define QV_LIGHTS 2".
    std::string head = "#version 450 core\n";
    for (std::size_t start = 0; start < keywords.size();) {
        std::size_t end = keywords.find(' ', start);
        if (end == std::string::npos) end = keywords.size();
        std::string word = keywords.substr(start, end - start);
        // NAME=VALUE defines a value, as the light layouts of a draw do.
        if (const std::size_t eq = word.find('='); eq != std::string::npos) word[eq] = ' ';
        else word += " 1";
        if (!word.empty()) head += "#define " + word + "\n";
        start = end + 1;
    }
    head += kCommon;
    std::string vs = head + kVertexInputs + (sp.vertex.empty() ? std::string(kStandardVertex) : sp.vertex);
    std::string fs = head + "layout(location = 0) out vec4 qv_Target;\n" + sp.fragment;
    GLuint v = Compile(GL_VERTEX_SHADER, vs, shader.Name());
    GLuint f = v ? Compile(GL_FRAGMENT_SHADER, fs, shader.Name()) : 0;
    if (!v || !f) {
        // The fragment stage is only tried after the vertex stage succeeds, so if v exists here f
        // is 0 and v alone needs deleting.
        if (v) gl.DeleteShader(v);
        shader.MarkUnsupported();
        return nullptr;
    }
    p.id = gl.CreateProgram();
    gl.AttachShader(p.id, v);
    gl.AttachShader(p.id, f);
    gl.LinkProgram(p.id);
    // GL only marks an attached shader for deletion; it lives on until the program lets go of it.
    gl.DeleteShader(v);
    gl.DeleteShader(f);
    GLint ok = 0;
    gl.GetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        gl.GetProgramInfoLog(p.id, sizeof log, nullptr, log);
        Log::Error("Shader '" + shader.Name() + "': does not link: " + log);
        shader.MarkUnsupported();
        return nullptr;
    }
    GLint count = 0;
    gl.GetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        gl.GetActiveUniform(p.id, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        std::string n = name;
        // GL reports an array as "qv_LightColor[0]"; the bare name is what the table and the
        // materials are matched against.
        if (auto b = n.find('['); b != std::string::npos) n.resize(b);
        GLint loc = gl.GetUniformLocation(p.id, n.c_str());
        if (n.rfind("qv_", 0) == 0) {
            static const std::pair<const char*, GLint Program::*> builtins[] = {
                {"qv_ObjectToWorld", &Program::objectToWorld}, {"qv_WorldToObject", &Program::worldToObject},
                {"qv_MatrixV", &Program::matrixV}, {"qv_MatrixP", &Program::matrixP},
                {"qv_MatrixVP", &Program::matrixVP}, {"qv_WorldSpaceCameraPos", &Program::cameraPos},
                {"qv_LightCount", &Program::lightCount}, {"qv_LightDirection", &Program::lightDirection},
                {"qv_LightColor", &Program::lightColor}, {"qv_LightPosition", &Program::lightPosition},
                {"qv_LightParams", &Program::lightParams}, {"qv_Ambient", &Program::ambient},
                {"qv_Time", &Program::time}, {"qv_ScreenParams", &Program::screenParams}};
            for (const auto& [bn, member] : builtins) {
                if (n == bn) p.*member = loc;
            }
        } else {
            p.uniforms.push_back({n, loc, type});
        }
    }
    // Set last, since ok is what lets later lookups hand out this program.
    p.ok = true;
    return &p;
}

void GlBackend::PrepareProgram(const Shader& shader, int pass, const std::string& variantKey) {
    // A pass out of range is ignored. The result is dropped because the build stays in the
    // shader's cache, where a draw with the same key finds it.
    if (pass >= 0 && pass < shader.PassCount()) ProgramFor(shader, pass, variantKey);
}
} // namespace engine::detail::opengl
