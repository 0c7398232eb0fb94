#pragma once
// Reads a PCM or float WAV file into 16-bit mono samples for the recorder (channels are averaged).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace native {

class MonoWavReader {
public:
    struct Sound {
        int rate = 0;
        std::vector<std::int16_t> samples;
    };
    // None, with the reason in error, for a missing, short, malformed or unsupported file.
    static std::optional<Sound> Read(const std::string& path, std::string& error);
};

} // namespace native
