// oggwrite: writes a sine, or a raw float file, as Ogg Vorbis.
//   oggwrite sine <out.ogg> <seconds> [rate=44100] [channels=2] [hz=440] [quality=0.4]
//   oggwrite raw <in.f32> <out.ogg> [rate=44100] [channels=2] [quality=0.4]
// A raw file holds interleaved 32-bit floats in the machine's byte order.
#include "tools/ogg/OggWriter.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Prints both forms of the command to stderr and returns 2, so main can return the result
// directly. Failures while reading, encoding or writing give 1 instead.
int Usage() {
    std::fprintf(stderr,
                 "usage: oggwrite sine <out.ogg> <seconds> [rate] [channels] [hz] [quality]\n"
                 "       oggwrite raw <in.f32> <out.ogg> [rate] [channels] [quality]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    try {
        // Both modes need two arguments after the mode word, so argv[2] and argv[3] exist from
        // here on.
        if (argc < 4) return Usage();
        const std::string mode = argv[1];
        qv::tools::OggEncodeOptions options;
        if (mode == "sine") {
            const double seconds = std::stod(argv[3]);
            if (argc > 4) options.sampleRate = std::stoi(argv[4]);
            if (argc > 5) options.channels = std::stoi(argv[5]);
            const float hz = argc > 6 ? std::stof(argv[6]) : 440.0f;
            if (argc > 7) options.quality = std::stof(argv[7]);
            // Computed after the rate argument is read, because the frame count depends on it: 0.5
            // seconds at 44100 gives 22050 frames. A fraction of a frame is cut off.
            const auto frames = static_cast<int>(seconds * options.sampleRate);
            qv::tools::WriteOggVorbis(argv[2], qv::tools::SineWave(frames, options.channels, options.sampleRate, hz),
                                      options);
            return 0;
        }
        if (mode == "raw") {
            if (argc > 4) options.sampleRate = std::stoi(argv[4]);
            if (argc > 5) options.channels = std::stoi(argv[5]);
            if (argc > 6) options.quality = std::stof(argv[6]);
            // Binary mode keeps the bytes as they are on platforms that translate line ends in
            // text mode.
            std::ifstream in(argv[2], std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "oggwrite: cannot read %s\n", argv[2]);
                return 1;
            }
            // The extra parentheses around the first iterator keep this from being parsed as a
            // function declaration.
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::vector<float> samples(bytes.size() / sizeof(float));
            // Whole floats only: a file of 10 bytes gives 2 samples, and its last 2 bytes are
            // ignored. Copying into a float vector avoids reading char storage through a float
            // pointer.
            std::copy_n(bytes.data(), samples.size() * sizeof(float), reinterpret_cast<char*>(samples.data()));
            qv::tools::WriteOggVorbis(argv[3], samples, options);
            return 0;
        }
        return Usage();
    } catch (const std::exception& e) {
        // Bad numbers end up here too, since std::stoi, std::stof and std::stod throw on text they
        // can't convert.
        std::fprintf(stderr, "oggwrite: %s\n", e.what());
        return 1;
    }
}
