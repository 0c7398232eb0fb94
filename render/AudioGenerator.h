#pragma once
// Mixes a film's whole sound track off-line into one WAV file (44100 Hz, 2 channels, 16-bit PCM
// behind the 44-byte header) before the film is recorded. Lives on "PreviewCamera". Main thread.
//
// Curves at 44100 Hz are read sample for sample; curves at any other rate are resampled to it,
// so they play at their own speed and sound on every output frame.
#include "host/files/FileStream.h"
#include "staging/AudioCurve.h"

#include "engine/Component.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qv {

class AudioGenerator : public engine::Component {
public:
    static constexpr int RESCALE_FACTOR = 32767;
    static constexpr int HEADER_SIZE = 44;
    static constexpr int OUTPUT_RATE = 44100;
    static constexpr int OUTPUT_CHANNELS = 2;

    // Writes the mix of the curves over durationMS into tempAudioName in the persistent data
    // folder and blocks until done. Curves leave the list as they finish or are rejected.
    // File-system failures throw.
    void GenerateAudio(int durationMS, const std::string& tempAudioName,
                       std::vector<std::shared_ptr<AudioCurve>>& audioCurves);
    // The same into a full path.
    void GenerateAudioFile(int durationMS, const std::string& path, std::vector<std::shared_ptr<AudioCurve>>& audioCurves);

    // Opens path with 44 zero bytes in front (unless a file is open already).
    bool SaveStreamStart(const std::string& path);
    // Writes the header and closes the file.
    bool SaveStreamStop();
    // The header of the open file; the sizes come from its length (numSamples is not used).
    void WriteHeader(int freq, int channels, int numSamples);

    int NumberOfSamplesWritten() const { return numberOfSamples; }
    int NumberOfChannels() const { return numerOfChannels; }
    bool IsRecording() const { return isRecording; }
    static float ClampToValidRange(float value);
    // The first min(size) values of a become the clamped average of a and b.
    static std::span<float> MixAndClampFloatBuffers(std::span<float> a, std::span<const float> b);

private:
    std::unique_ptr<FileStream> outputFile;
    bool isRecording = false;
    std::string outputFilePath;
    int sampleRate = OUTPUT_RATE;
    int numberOfSamples = 0;
    int numerOfChannels = OUTPUT_CHANNELS;
};

} // namespace qv
