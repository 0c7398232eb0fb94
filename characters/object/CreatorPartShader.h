#pragma once
// The program of a creator character's parts: the part's light ramp read from the band of its
// "_ItemGradient" (lit side to the ramp's first key), or of the row a vertex alpha below one names,
// times the vertex colour. Registered under
// the creator's shader names of every part.
namespace engine {
class Shader;
}

namespace qv {

class CreatorPartShader {
public:
    // The row of the gradient the program reads: the band every mesh part's gradient ends with.
    static constexpr float BAND_ROW = 241.0f / 256.0f;

    // Adds the program under each creator shader name the engine lacks.
    static void Register();
};

} // namespace qv
