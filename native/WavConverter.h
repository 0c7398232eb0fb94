#pragma once
// Turns any audio FFmpeg reads into a 44100 Hz 16-bit PCM WAV behind the plain 44-byte header.
// The output appears only when the whole conversion succeeded.
#include <string>

namespace native {

class WavConverter {
public:
    static constexpr int RATE = 44100;

    // 0 or more: the frames written; negative: failure, the reason in error.
    static int Convert(const std::string& input, const std::string& output, bool mono, std::string& error);
};

} // namespace native
