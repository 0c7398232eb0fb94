#pragma once
// Shaders: GLSL programs registered by name in the engine's shader library. The built-in library
// holds the programs the application asks for; more can be registered at run time.
//
// A pass's sources are GLSL 4.50 core bodies. The engine puts in front of them the version line,
// one "#define <KEYWORD> 1" per keyword of the shader enabled on the material, and these
// declarations:
//   vertex inputs   qv_Position (vec3, 0), qv_Normal (vec3, 1), qv_Tangent (vec4, 2), qv_Uv (vec2, 3),
//                   qv_Uv2 (vec2, 4), qv_Color (vec4, 5); a missing channel reads (0,0,-1), (1,0,0,1),
//                   zero, zero and white
//   uniforms        qv_ObjectToWorld, qv_WorldToObject, qv_MatrixV, qv_MatrixP, qv_MatrixVP (mat4),
//                   qv_WorldSpaceCameraPos (vec3), qv_LightCount (int), qv_LightDirection[4] (vec3,
//                   the way the light travels), qv_LightColor[4] (vec4), qv_LightPosition[4] (vec4:
//                   position, w 0 directional, 1 point, 2 spot), qv_LightParams[4] (vec4: range,
//                   cosine of the spot's outer and inner half angle, 1 / range squared), qv_Ambient (vec4),
//                   qv_Time (vec4: t/20, t, 2t, 3t), qv_ScreenParams (vec4: width, height, 1/w, 1/h)
// An empty vertex source takes the standard one, which writes v_Uv, v_Uv2, v_Color, v_Normal
// (world) and v_WorldPos. Material properties are uniforms of the same name; a texture property
// "_X" also feeds "_X_ST" (scale xy, offset zw) and "_X_TexelSize" (1/w, 1/h, w, h).
#include "engine/Vector4.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

namespace detail {
struct GpuObject;
}

enum class ShaderPropertyType { Float, Color, Vector, Texture, Matrix };

struct ShaderProperty {
    std::string name;
    ShaderPropertyType type = ShaderPropertyType::Float;
    // Float: x. Colour and vector: all four.
    Vector4 defaultValue{};
    // Textures: "white", "black" or "grey".
    std::string defaultTexture = "white";
};

enum class BlendMode { Opaque, Alpha, Premultiplied, Additive };
enum class CullMode { Off, Back, Front };

struct ShaderPass {
    std::string vertex;  // empty: the standard vertex stage
    std::string fragment;
    BlendMode blend = BlendMode::Opaque;
    bool zWrite = true;
    bool zTest = true;
    CullMode cull = CullMode::Back;
    // The pass writes each texel of _MainTex unchanged (a full-screen copy): a blit between
    // pictures of one size and format may copy the memory instead of drawing.
    bool copiesMainTex = false;
    // The fragment stage lights with QV_LIGHTS and QV_LIGHTn (0 directional, 1 point, 2 spot) when
    // they are defined: each draw then runs a program built for its lights, with no per-pixel loop
    // or test of the light's kind.
    bool specialisesLights = false;
};

struct ShaderSource {
    std::string name;
    std::vector<ShaderProperty> properties;
    // Keywords the program reacts to; others enabled on a material are ignored.
    std::vector<std::string> keywords;
    // The keyword sets materials enable on it, built by Graphics::WarmUpShaders before the first
    // frame so that no frame waits for a compile. The set without keywords is always built.
    std::vector<std::vector<std::string>> variants;
    std::vector<ShaderPass> passes;
    // Draw order: below 2500 opaque (drawn first), from 2500 transparent (back to front).
    int renderQueue = 2000;
};

class Shader {
public:
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
    ~Shader();

    // Null for a name the library does not hold.
    static Shader* Find(std::string_view name);
    // Adds a shader, or replaces the passes and properties of the one of that name (materials
    // keep pointing at it). Never null.
    static Shader* Register(ShaderSource source);
    static std::vector<std::string> Names();

    const std::string& Name() const { return source_.name; }
    // False once a pass failed to compile on the device (the error was logged).
    bool IsSupported() const { return supported_; }
    void MarkUnsupported() const { supported_ = false; }
    int PassCount() const { return static_cast<int>(source_.passes.size()); }
    const ShaderPass& Pass(int index) const;
    const std::vector<ShaderProperty>& Properties() const { return source_.properties; }
    const ShaderProperty* FindProperty(std::string_view name) const;
    const std::vector<std::string>& Keywords() const { return source_.keywords; }
    bool UsesKeyword(std::string_view keyword) const;
    const std::vector<std::vector<std::string>>& Variants() const { return source_.variants; }
    // The program variant of a set of enabled keywords: those the shader uses, sorted, each followed
    // by a space.
    std::string VariantKeyOf(const std::vector<std::string>& enabled) const;
    int RenderQueue() const { return source_.renderQueue; }
    // Bumped when re-registered, so devices rebuild their programs.
    std::uint64_t Version() const { return version_; }

    // Compiled programs of the device, per pass and keyword set.
    detail::GpuObject* Gpu() const { return gpu_.get(); }
    void SetGpu(std::unique_ptr<detail::GpuObject> gpu) const;

private:
    explicit Shader(ShaderSource source);
    ShaderSource source_;
    std::uint64_t version_ = 1;
    mutable bool supported_ = true;
    mutable std::unique_ptr<detail::GpuObject> gpu_;
};

namespace detail {
// The engine's own shaders, registered on the first Find.
std::vector<ShaderSource> BuiltinShaders();
}

} // namespace engine
