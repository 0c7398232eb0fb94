/*
 * Checks that a file exists, waits a frame, decodes it with WavObject and hands the samples to an
 * audio clip. Each way out reports through onDone, with a null clip and a reason on failure.
 */
#include "speech/WavClipLoader.h"

#include "host/files/NormalFileHandle.h"
#include "speech/WavObject.h"

#include <filesystem>
#include <system_error>

namespace qv {

engine::Routine WavClipLoader::Load(std::string fullPath, Callback onDone) {
    std::error_code code;
    if (!std::filesystem::is_regular_file(fullPath, code)) {
        if (onDone) onDone(nullptr, "File missing: " + fullPath);
        co_return;
    }
    // The load completes in a later frame, as the platform's does.
    co_await engine::NextFrame{};
    WavObject wav(std::make_shared<NormalFileHandle>(fullPath), WavFileMode::ReadWav);
    if (!wav.ReadWav()) {
        if (onDone) onDone(nullptr, "not a readable WAV file: " + AddressOf(fullPath));
        co_return;
    }
    WavFileData& data = *wav.FileData();
    // A clip needs at least one sample for each channel: a stereo file with a single sample is
    // turned away.
    if (data.CHANNELS == 0 || data.SAMPLE_RATE == 0 || data.SAMPLES.size() < data.CHANNELS) {
        if (onDone) onDone(nullptr, "a WAV file without samples: " + AddressOf(fullPath));
        co_return;
    }
    // The samples are moved, not copied, since wav is not read again; the clip is named after the
    // file, "hello" for hello.wav.
    engine::AudioClipPtr clip = engine::AudioClip::CreateWithData(std::filesystem::path(fullPath).stem().string(), data.CHANNELS,
                                                                  static_cast<int>(data.SAMPLE_RATE), std::move(data.SAMPLES));
    if (onDone) onDone(clip, clip ? "" : "the samples of " + AddressOf(fullPath) + " make no clip");
}

} // namespace qv
