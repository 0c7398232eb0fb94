#pragma once
// Joins video and audio files into one MP4: video streams are copied as they are, audio (any
// file FFmpeg reads) is encoded to AAC at 44100 Hz stereo. The base video decides the length:
// sound that lasts longer is cut at its end.
#include <map>
#include <string>

namespace native {

class MediaMuxer {
public:
    static constexpr int AUDIO_RATE = 44100;
    static constexpr int AUDIO_BIT_RATE = 128000;
    // Sound is encoded in memory before it is written: at most this much of it when the base
    // video does not tell its length.
    static constexpr int MAX_AUDIO_SECONDS = 2 * 60 * 60;

    bool AddVideoInput(const std::string& path, int index, bool isBase);
    bool AddAudioInput(const std::string& path, int index, bool isBase);
    // Writes outputPath; a failed mux leaves no file there.
    bool Mux(const std::string& outputPath, std::string& error);

private:
    std::map<int, std::string> videoInputs;
    std::map<int, std::string> audioInputs;
    int baseVideo = -1;
};

} // namespace native
