// Ogg Vorbis as the audio players read it from memory: the decoder opens or refuses the bytes,
// every step ends, the stream reaches its end in a bounded number of steps, and every sample is
// finite. Also through the file road, which seeks.
#include "fuzz/FuzzSupport.h"

#include "render/audio/AudioDataProvider.h"
#include "render/audio/AudioDecoder.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace {

constexpr int kBufferSize = 4096;

void Drain(qv::AudioDecoder& decoder, std::size_t inputBytes) {
    if (!decoder.IsInitialized()) return;
    qvfuzz::Check(decoder.GetChannelCount() > 0 && decoder.GetSampleRate() > 0, "an open stream without channels or rate");
    // Each step reads at least one buffer of input or ends; decoding from memory cannot take more.
    const std::size_t maxSteps = inputBytes / kBufferSize + 64;
    std::size_t steps = 0;
    while (!decoder.GenerateSampleData()) {
        qvfuzz::Check(++steps <= maxSteps * 64, "decoding does not reach the end of the stream");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {.maxLen = 256 * 1024});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto check = [](const float* samples, int count) {
        qvfuzz::Check(count >= 0, "a negative sample count");
        for (int i = 0; i < count; ++i) qvfuzz::Check(std::isfinite(samples[i]), "a decoded sample is not finite");
    };
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        auto stream = std::make_unique<std::istringstream>(bytes);
        qv::AudioDecoder memory(1, "memory", kBufferSize,
                                std::make_unique<qv::MemoryStreamProvider>(std::move(stream), static_cast<int>(size)), check);
        Drain(memory, size);
        memory.Destroy();

        const auto path = qvfuzz::WriteScratch("in.ogg", {data, size});
        qv::AudioDecoder file(2, "file", kBufferSize, std::make_unique<qv::FileStreamProvider>(path.string()), check);
        if (file.IsInitialized() && file.GetSamplesLength() > 0) file.SetPosition(file.GetSamplesLength() / 2);
        Drain(file, size);
        file.Destroy();
    } catch (const std::bad_alloc&) {
        qvfuzz::Fail("allocation failed while opening the stream");
    }
    qvfuzz::Check(qv::AudioDecoder::ActiveCount() == 0, "a destroyed decoder is still listed");
    return 0;
}
