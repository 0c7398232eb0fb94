#pragma once
// The projector program of the contact shadows: the shadow picture ("_ShadowTex", its alpha)
// dimmed by the distance from the projector ("_FalloffTex" along x, its alpha) and by "_Softness",
// drawn as black over what lies below. The strongest shadow is at softness 1, when the foot rests
// on the floor; none is left at 0.
namespace engine {
class Shader;
}

namespace qv {

class ProjectorShadowShader {
public:
    static constexpr const char* NAME = "Quorvane/FX/QuorvaneMobile-ProjectorShadow-CG";
    // Darkness of a full shadow.
    static constexpr float STRENGTH = 0.7f;

    // Adds the program to the engine's shader library unless it is there; the library's entry.
    static engine::Shader* Register();
};

} // namespace qv
