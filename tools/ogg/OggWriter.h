#pragma once
// Encodes float PCM as an Ogg Vorbis file, for fixtures and sample sounds.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv::tools {

struct OggEncodeOptions {
    int channels = 2;
    int sampleRate = 44100;
    float quality = 0.4f; // -0.1 to 1
    std::uint32_t serial = 1;
};

// interleaved: frames x channels floats in [-1, 1]. Throws std::runtime_error when the encoder
// refuses the options.
std::vector<std::uint8_t> EncodeOggVorbis(std::span<const float> interleaved, const OggEncodeOptions& options);

// Throws std::runtime_error when the file cannot be written.
void WriteOggVorbis(const std::string& path, std::span<const float> interleaved, const OggEncodeOptions& options);

// Interleaved sine of `frames` frames; channel c is shifted in phase by c quarter turns.
std::vector<float> SineWave(int frames, int channels, int sampleRate, float frequency, float amplitude = 0.5f);

} // namespace qv::tools
