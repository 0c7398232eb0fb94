#pragma once
// Animated GIF: every frame quantised to its own palette of up to 256 colours (libimagequant,
// dithered), written through giflib with a delay of 100 / frame rate centiseconds, looping
// forever. Alpha is ignored: every pixel is opaque.
#include "native/FrameEncoder.h"

#include <memory>
#include <string>

namespace native {

class GifEncoder final : public FrameEncoder {
public:
    GifEncoder(std::string path, int width, int height, int frameRate);
    ~GifEncoder() override;

    bool Open(std::string& error) override;
    // Centiseconds between frames.
    int Delay() const { return delay; }

protected:
    bool EncodeFrame(const std::uint8_t* rgba) override;
    bool Finish(const std::string& endFrameVideo) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    int delay;
};

} // namespace native
