#pragma once
// Decodes the whole Ogg file at construction into an in-memory clip. Memory follows what is
// decoded, never the length the stream's header claims: the clip holds the frames decoded, up to
// that claim.
#include "render/audio/AudioPlayerBase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class BufferedAudioPlayer : public AudioPlayerBase {
public:
    // Main thread. A missing or unreadable file gives a clip of 0 frames and 0 channels (logged).
    // Throws std::invalid_argument when a live decoder already has the id.
    BufferedAudioPlayer(std::uint32_t id, std::string name, std::string path, int referenceLength, int bufferSize);
    ~BufferedAudioPlayer() override;

    // Floats written by the decoder (frames x channels once the whole file was decoded).
    int GetSampleOffset() const { return sampleOffset; }

private:
    void BufferedSampleCallback(const float* data, int count);

    std::vector<float> samples;
    int sampleOffset = 0;
    std::size_t declaredLength_ = 0;  // floats the header claims; a bound, not a size
    static constexpr std::size_t CHUNK_FLOATS = 64 * 1024;
    std::vector<std::vector<float>> chunks_;  // decoded floats, in order
};

} // namespace qv
