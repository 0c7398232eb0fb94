#pragma once
// Joins video and audio files into one MP4: video streams are copied as they are, audio (any
// file FFmpeg reads) is encoded to AAC at 44100 Hz stereo. The base video decides the length:
// sound that lasts longer is cut at its end. A video input may be made of segments, files encoded
// alike and each starting on a key frame: their packets are copied one after the other, each
// segment's timestamps moved on to where the one before it ended.
#include <map>
#include <string>
#include <vector>

namespace native {

class MediaMuxer {
public:
    static constexpr int AUDIO_RATE = 44100;
    static constexpr int AUDIO_BIT_RATE = 128000;
    // Sound is encoded in memory before it is written: at most this much of it when the base
    // video does not tell its length.
    static constexpr int MAX_AUDIO_SECONDS = 2 * 60 * 60;

    bool AddVideoInput(const std::string& path, int index, bool isBase);
    // Appends path to the video input of index as its next segment; false for an unknown index.
    bool AddVideoSegment(const std::string& path, int index);
    bool AddAudioInput(const std::string& path, int index, bool isBase);
    // Writes outputPath; a failed mux leaves no file there.
    bool Mux(const std::string& outputPath, std::string& error);
    // Encodes the sound of path now, on any thread, while the picture is still being made: all
    // but the last PREPARED_MARGIN_SECONDS of the seconds the film is expected to last. The next
    // mux of that file, unchanged, goes on from there instead of encoding it all, with the same
    // packets. One sound is kept at a time.
    static constexpr int PREPARED_MARGIN_SECONDS = 1;
    static bool PrepareAudio(const std::string& path, double seconds, std::string& error);

private:
    std::map<int, std::vector<std::string>> videoInputs;
    std::map<int, std::string> audioInputs;
    int baseVideo = -1;
};

} // namespace native
