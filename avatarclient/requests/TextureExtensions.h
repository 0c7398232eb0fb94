#pragma once
// Recognises the picture an image decoder leaves behind when it cannot decode: an 8 by 8 RGB24
// red question mark on white. Our decoders report failure instead, so a texture that comes from
// elsewhere is what this guards.
#include <functional>
#include <future>
#include <utility>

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

    // Runs the function off the main thread; the future holds its value or its exception. The
    // function must not touch engine objects.
    template <class T>
    static std::future<T> SyncToAsync(std::function<T()> function) {
        return std::async(std::launch::async, std::move(function));
    }
    template <class T, class P>
    static std::future<T> SyncToAsync(std::function<T(P)> function, P parameter) {
        return std::async(std::launch::async, std::move(function), std::move(parameter));
    }
};

} // namespace qv
