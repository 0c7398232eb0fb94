#pragma once
// H.264 (libx264) in MP4: RGBA frames become yuv420p at a constant frame rate and key-frame
// interval, with a constant quantiser that gives about the bit rate asked for on the films of this
// program. The same frames make the same file in any process: a film and the same film encoded
// in segments that start on key frames decode to the same pictures. An end-frame video given at the finish is decoded and appended, its
// timestamps continuing those of the captured frames.
#include "native/FrameEncoder.h"

#include <chrono>
#include <memory>
#include <string>

namespace native {

class VideoEncoder final : public FrameEncoder {
public:
    // Converted pictures on their way to x264.
    static constexpr int PICTURES = 3;
    // How long a picture may wait for x264 before the encoder fails.
    static constexpr std::chrono::seconds SEND_WAIT{10};
    // x264's threads, the same everywhere (its picture depends on their number).
    static constexpr int THREADS = 4;

    // The quantiser for a bit rate at that size and frame rate.
    static int QuantiserFor(int bitRate, int width, int height, int frameRate);

    VideoEncoder(std::string path, int width, int height, int frameRate, int bitRate, int keyFrameInterval);
    ~VideoEncoder() override;

    bool Open(std::string& error) override;

protected:
    bool EncodeFrame(const std::uint8_t* rgba) override;
    bool Finish(const std::string& endFrameVideo) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace native
