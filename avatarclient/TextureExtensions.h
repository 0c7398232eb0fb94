#pragma once
// Recognises the picture an image decoder leaves behind when it cannot decode: an 8 by 8 RGB24
// red question mark on white. Our decoders report failure instead, so a texture that comes from
// elsewhere is what this guards.
namespace engine {
class Texture;
}

namespace qv {

class TextureExtensions {
public:
    // Unreadable textures are read back through a render target first.
    static bool IsRedQuestionMark(const engine::Texture* texture);
    // Green (and blue) of pixel i of the placeholder, rows from the bottom.
    static int PlaceholderGreen(int index);
};

} // namespace qv
