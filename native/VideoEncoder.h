#pragma once
// H.264 (libx264) in MP4: RGBA frames become yuv420p at a constant frame rate, bit rate and
// key-frame interval. An end-frame video given at the finish is decoded and appended, its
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
