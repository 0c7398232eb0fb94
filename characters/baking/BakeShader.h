#pragma once
// The bake variants of the part shaders (the names of ShaderHelp::bakeShaders). With "_ScreenMode"
// 1 a mesh is drawn flattened onto its texture coordinates, the unit square filling the target,
// writing its diffuse colour ("_MainTex" x "_Color" x vertex colour) with alpha 1 on every covered
// pixel; with 0 it is drawn normally.
namespace engine {
class Shader;
}

namespace qv {

class BakeShader {
public:
    // Adds the programs to the engine's shader library unless they are there.
    static void Register();
};

} // namespace qv
