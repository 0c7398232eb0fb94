/*
 * Copies level 0 of a texture with GL calls that take the texture's name, so no binding of the
 * context changes. The size GL reports is compared with the caller's before the copy, so a
 * mismatch leaves the buffer untouched.
 */
#include "native/TextureReadback.h"

#include <EGL/egl.h>

namespace native {

namespace {

using GetTextureImage = void (*)(unsigned texture, int level, unsigned format, unsigned type, int bufSize, void* pixels);
using GetTextureLevelParameteriv = void (*)(unsigned texture, int level, unsigned pname, int* params);
using GetError = unsigned (*)();

constexpr unsigned GL_RGBA_ = 0x1908;
constexpr unsigned GL_UNSIGNED_BYTE_ = 0x1401;
constexpr unsigned GL_TEXTURE_WIDTH_ = 0x1000;
constexpr unsigned GL_TEXTURE_HEIGHT_ = 0x1001;

} // namespace

bool TextureReadback::Read(std::uint32_t texture, int width, int height, std::uint8_t* out, std::size_t bytes) {
    if (texture == 0 || eglGetCurrentContext() == EGL_NO_CONTEXT) return false;
    // Looked up once per process, and only after a context was found current; a null result is
    // kept as well.
    static const auto getImage = reinterpret_cast<GetTextureImage>(eglGetProcAddress("glGetTextureImage"));
    static const auto getLevel =
        reinterpret_cast<GetTextureLevelParameteriv>(eglGetProcAddress("glGetTextureLevelParameteriv"));
    static const auto getError = reinterpret_cast<GetError>(eglGetProcAddress("glGetError"));
    if (!getImage || !getLevel || !getError) return false;
    // Errors left by earlier calls; a lost context keeps reporting one, so the count is bounded.
    for (int i = 0; i < 16 && getError() != 0; ++i) {
    }
    int w = 0, h = 0;
    getLevel(texture, 0, GL_TEXTURE_WIDTH_, &w);
    getLevel(texture, 0, GL_TEXTURE_HEIGHT_, &h);
    if (getError() != 0 || w != width || h != height) return false;
    // GL reports an error instead of writing past the given byte count; 64 x 64 pixels take 16384
    // bytes.
    getImage(texture, 0, GL_RGBA_, GL_UNSIGNED_BYTE_, static_cast<int>(bytes), out);
    return getError() == 0;
}

} // namespace native
