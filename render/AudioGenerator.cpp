/*
 * Mixes audio curves frame by frame into a 16-bit stereo WAV file. GenerateAudio wraps
 * GenerateAudioFile and cleans up when it throws. The file is opened with a blank header, filled
 * through a buffer, and given its real header by SaveStreamStop once the length is known.
 * outputFile ties these steps together: it is set exactly while a file is open.
 */
#include "render/AudioGenerator.h"

#include "render/CurveResampler.h"

#include "host/files/FilePaths.h"
#include "speech/WavObject.h"

#include "engine/AudioMixer.h"
#include "engine/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>

namespace qv {

namespace {

// One curve of the mix: read directly at the output rate, or through a resampler.
struct MixVoice {
    std::shared_ptr<AudioCurve> curve;
    // Null when the curve already has the output rate.
    std::unique_ptr<CurveResampler> resampler;
};

// Writes the low byte first, as WAV requires, and moves the position on by two. 1.0 becomes 32767,
// stored as ff 7f; -1.0 becomes -32767, stored as 01 80. The value must lie within -1 to 1,
// because converting a float that does not fit the integer is undefined.
void Put16(std::vector<std::uint8_t>& buffer, std::size_t& at, float value) {
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(value * AudioGenerator::RESCALE_FACTOR));
    buffer[at++] = static_cast<std::uint8_t>(v & 0xff);
    buffer[at++] = static_cast<std::uint8_t>(v >> 8);
}

} // namespace

void AudioGenerator::GenerateAudio(int durationMS, const std::string& tempAudioName,
                                   std::vector<std::shared_ptr<AudioCurve>>& audioCurves) {
    try {
        GenerateAudioFile(durationMS, (std::filesystem::path(FilePaths::PersistentDataPath()) / tempAudioName).string(),
                          audioCurves);
    } catch (...) {
        // A write that failed (a full disk) leaves no open file for the next recording to go on
        // with; dropping the stream removes its uncommitted file.
        outputFile.reset();
        isRecording = false;
        SetEnabled(false);
        throw;
    }
}

void AudioGenerator::GenerateAudioFile(int durationMS, const std::string& path,
                                       std::vector<std::shared_ptr<AudioCurve>>& audioCurves) {
    if (std::filesystem::exists(path)) {
        engine::Log::Info("Delete previous audio file");
        std::filesystem::remove(path);
    }
    const auto began = std::chrono::steady_clock::now();
    SaveStreamStart(path);
    // These two lines must follow SaveStreamStart, which sets the mixer's rate and zero channels;
    // the header would carry those instead.
    sampleRate = OUTPUT_RATE;
    numerOfChannels = OUTPUT_CHANNELS;
    engine::Log::Info("Total Time: " + std::to_string(durationMS));

    // Holds 88200 bytes, which is 22050 frames of four bytes or half a second. The size is a
    // multiple of four, so the fill level meets it exactly and the test for a full buffer cannot
    // be jumped over.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(OUTPUT_RATE) * OUTPUT_CHANNELS);
    std::size_t filled = 0;

    // Null entries go first because the sort below dereferences each one.
    std::erase(audioCurves, nullptr);
    std::stable_sort(audioCurves.begin(), audioCurves.end(),
                     [](const auto& a, const auto& b) { return a->CompareTo(*b) < 0; });
    std::vector<MixVoice> voices;
    for (auto& curve : audioCurves) {
        if (curve->SampleRate() <= 0) {
            engine::Log::Warning("SampleRate of AudioClip: " + curve->Name() + " is not valid, removing clip from generator.");
            continue;
        }
        MixVoice voice{curve, nullptr};
        if (curve->SampleRate() != OUTPUT_RATE) {
            try {
                // A curve the resampler refuses costs only that curve, not the whole mix.
                voice.resampler = std::make_unique<CurveResampler>(curve, OUTPUT_RATE);
            } catch (const std::exception& e) {
                engine::Log::Warning("SampleRate of AudioClip: " + curve->Name() + " cannot be resampled (" + e.what() +
                                     "), removing clip from generator.");
                continue;
            }
        }
        voices.push_back(std::move(voice));
    }
    // The caller's list is rebuilt from the accepted voices, so rejected curves disappear from it.
    audioCurves.clear();
    for (const auto& voice : voices) audioCurves.push_back(voice.curve);

    // The length in frames: 1500 ms gives 1.5 * 44100 = 66150. A negative duration gives a
    // negative total, so the loop does not run and the file holds only its header.
    const auto total = static_cast<std::int64_t>(static_cast<float>(durationMS) / 1000.0f * static_cast<float>(OUTPUT_RATE));
    for (std::int64_t i = 0; i < total; ++i) {
        float left = 0.0f, right = 0.0f;
        // The index moves on only when a voice stays. Erasing one shifts the next into its place,
        // which would otherwise be skipped for this frame.
        for (std::size_t v = 0; v < voices.size();) {
            MixVoice& voice = voices[v];
            float l = 0.0f, r = 0.0f;
            bool done = false, sounds = false;
            if (voice.resampler) {
                const auto state = voice.resampler->Next(i, l, r);
                done = state == CurveResampler::State::Done;
                sounds = state == CurveResampler::State::Sounding;
            } else {
                const int t = static_cast<int>(i);
                if (voice.curve->IsReadyToPlay(t)) {
                    done = voice.curve->IsDonePlaying(t);
                    if (!done) std::tie(l, r) = voice.curve->Evaluate(t);
                    sounds = !done;
                }
            }
            if (done) {
                // Removes every entry that points to this curve, so one listed twice leaves the
                // list altogether when its first voice ends.
                std::erase(audioCurves, voice.curve);
                voices.erase(voices.begin() + static_cast<std::ptrdiff_t>(v));
                continue;
            }
            if (sounds) {
                // Clamped after each voice, not once at the end, so the order counts when the sum
                // overshoots: 0.8 + 0.5 is cut to 1.0, and adding -0.4 gives 0.6 rather than 0.9.
                left = ClampToValidRange(left + l);
                right = ClampToValidRange(right + r);
            }
            ++v;
        }
        Put16(buffer, filled, left);
        Put16(buffer, filled, right);
        if (filled == buffer.size()) {
            outputFile->Write(buffer, 0, filled);
            filled = 0;
        }
    }
    // The rest of the last, partly filled buffer.
    if (filled > 0) outputFile->Write(buffer, 0, filled);
    // Counts both channels: 66150 frames are 132300 samples.
    numberOfSamples = static_cast<int>(std::max<std::int64_t>(0, total) * OUTPUT_CHANNELS);
    SaveStreamStop();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    engine::Log::Info("Audio Encode Time: " + std::to_string(elapsed.count()));
}

bool AudioGenerator::SaveStreamStart(const std::string& path) {
    SetEnabled(true);
    sampleRate = engine::AudioMixer::OutputSampleRate();
    outputFilePath = path;
    numberOfSamples = 0;
    numerOfChannels = 0;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    if (!outputFile) {
        outputFile = std::make_unique<FileStream>(path, FileMode::Create);
        // Reserves the header's place, so the samples start at byte 44 and the header can be
        // written over the zeros later.
        const std::vector<std::uint8_t> zeros(HEADER_SIZE, 0);
        outputFile->Write(zeros);
        isRecording = true;
    }
    return true;
}

bool AudioGenerator::SaveStreamStop() {
    SetEnabled(false);
    if (outputFile) {
        isRecording = false;
        WriteHeader(sampleRate, numerOfChannels, numberOfSamples);
        // The member is emptied before Close, so if Close throws, no open file is left for the
        // next recording.
        auto file = std::move(outputFile);
        file->Close();
    }
    return true;
}

void AudioGenerator::WriteHeader(int freq, int channels, int) {
    if (!outputFile) return;
    const std::int64_t length = outputFile->Length();
    WavFileData header = WavObject::ConstructHeaderPrototype(freq, channels, 1);
    // The first size leaves out the 8 bytes up to and including itself, the second the whole
    // header. The 1500 ms file has 264644 bytes, which gives 264636 and 264600.
    header.CHUNKSIZE = static_cast<std::uint32_t>(length - 8);
    header.DATACHUNK_SIZE = static_cast<std::uint32_t>(length - HEADER_SIZE);
    WavObject::WriteHeader(*outputFile, header);
}

float AudioGenerator::ClampToValidRange(float value) { return std::clamp(value, -1.0f, 1.0f); }

std::span<float> AudioGenerator::MixAndClampFloatBuffers(std::span<float> a, std::span<const float> b) {
    const std::size_t n = std::min(a.size(), b.size());
    // Written into a itself: 1.0 and 0.5 give 0.75. Values of a beyond the end of b stay as they
    // are.
    for (std::size_t i = 0; i < n; ++i) a[i] = ClampToValidRange((a[i] + b[i]) / 2.0f);
    return a;
}

} // namespace qv
