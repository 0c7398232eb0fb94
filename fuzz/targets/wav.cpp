// WAV files as the voice recorder, the audio import and the speech job read them: a file is read
// or refused, its samples are finite and as many as its data chunk holds, and what is read writes
// back and reads again as the same header with the same number of samples.
#include "fuzz/FuzzSupport.h"

#include "host/files/NormalFileHandle.h"
#include "speech/WavObject.h"

#include <cmath>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {.maxLen = 256 * 1024});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = qvfuzz::WriteScratch("in.wav", {data, size});
    qv::WavObject reader(std::make_shared<qv::NormalFileHandle>(path), qv::WavFileMode::ReadWav);
    if (!reader.ReadWav()) return 0;
    const auto& read = *reader.FileData();
    qvfuzz::Check(read.CHANNELS > 0 && read.SAMPLE_RATE > 0, "a file without channels or sample rate was read");
    qvfuzz::Check(read.SAMPLES.size() <= size, "more samples than the file has bytes");
    for (float s : read.SAMPLES) qvfuzz::Check(std::isfinite(s), "a sample read is not finite");

    qv::WavFileData copy = qv::WavObject::ConstructHeaderPrototype(static_cast<int>(read.SAMPLE_RATE), read.CHANNELS, 1);
    copy.SAMPLES = read.SAMPLES;
    const auto outPath = qvfuzz::Scratch() / "out.wav";
    qv::WavObject writer(std::make_shared<qv::NormalFileHandle>(outPath), qv::WavFileMode::WriteWav);
    qvfuzz::Check(writer.WriteWav(copy), "what was read does not write");
    qv::WavObject back(std::make_shared<qv::NormalFileHandle>(outPath), qv::WavFileMode::ReadWav);
    qvfuzz::Check(back.ReadWav(), "what was written does not read");
    qvfuzz::Check(back.FileData()->SAMPLES.size() == read.SAMPLES.size() &&
                      back.FileData()->CHANNELS == read.CHANNELS && back.FileData()->SAMPLE_RATE == read.SAMPLE_RATE,
                  "a written file reads back with another shape");
    return 0;
}
