#pragma once
// "Hidden/BodyMask": draws hidden body triangles black into the white body mask. Vertex positions
// are texture coordinates (0 to 1) of the body texture.
namespace engine {
class Shader;
}

namespace qv {

class DovinaBodyMaskShader {
public:
    static constexpr const char* NAME = "Hidden/BodyMask";
    static engine::Shader* Register();
};

} // namespace qv
