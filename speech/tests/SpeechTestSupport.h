/*
 * Gives each test a disposable directory tree and points the process-wide paths in FilePaths at it
 * for as long as a SpeechTempDir lives. The byte builders append little-endian values to a growing
 * buffer: format fields become a body, Chunk wraps a body, and Riff wraps the finished chunks, so
 * sizes are computed from the inside out. Files travel to and from disk as whole byte vectors, and
 * ReadRawFloats reinterprets such bytes as samples. Rms and ZeroCrossingFrequency reduce a range
 * of samples to one number and return 0 when the range gives them nothing to measure.
 */
#pragma once
// Helpers of the voice, effect, WAV and speech-job tests: a private temporary folder that also
// serves as the persistent and cache folders, WAV bytes built chunk by chunk, and the two
// measurements the effect tests take of audio (level and fundamental).
#include "host/files/FilePaths.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace qv::testing {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline fs::path SpeechFixtures() { return fs::path(QV_TEST_FIXTURES); }

// A fresh folder per test; the persistent data and temporary cache folders point into it.
class SpeechTempDir {
public:
    // Must run while a test is current, since GoogleTest returns a null info otherwise. Keep one
    // instance per test: a second would compute the same folder name and wipe the first one's
    // files.
    SpeechTempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterized tests carry slashes in their names, which would turn the single folder
        // name into nested directories.
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        // The process id keeps test binaries running in parallel out of each other's folders.
        root_ = fs::temp_directory_path() / ("qv_speech_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(root_);
        fs::create_directories(Persistent());
        fs::create_directories(Cache());
        FilePaths::SetPersistentDataPath(Persistent().string());
        FilePaths::SetTemporaryCachePath(Cache().string());
    }
    ~SpeechTempDir() {
        FilePaths::SetPersistentDataPath("");
        FilePaths::SetTemporaryCachePath("");
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would terminate the run.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& Root() const { return root_; }
    fs::path Persistent() const { return root_ / "persistent"; }
    fs::path Cache() const { return root_ / "cache"; }
    // Looks at the top level only and in unspecified order, so sort before comparing lists. A
    // missing folder gives an empty list.
    static std::vector<fs::path> FilesIn(const fs::path& folder) {
        std::vector<fs::path> files;
        if (!fs::is_directory(folder)) return files;
        for (const auto& e : fs::directory_iterator(folder)) {
            if (e.is_regular_file()) files.push_back(e.path());
        }
        return files;
    }

private:
    fs::path root_;
};

inline void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xff));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put24(Bytes& b, std::int32_t v) {
    for (int i = 0; i < 3; ++i) b.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff));
}
inline void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
}
inline void PutText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// One chunk: id, size, body and the pad byte of odd sizes.
inline Bytes Chunk(const std::string& id, const Bytes& body) {
    Bytes b;
    PutText(b, id);
    // The size leaves out the header and the pad: a 3-byte body records 3 but takes up 4 + 4 + 3 +
    // 1 = 12 bytes.
    Put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2 == 1) b.push_back(0);
    return b;
}

// A format chunk body of 16, 18 or 40 bytes.
inline Bytes FormatBody(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                        int size = 16, const Bytes& subFormat = {}) {
    Bytes b;
    Put16(b, format);
    Put16(b, channels);
    Put32(b, rate);
    // Bytes per second, then bytes per frame: 48000 Hz, 2 channels and 16 bits give 192000 and 4.
    Put32(b, rate * channels * (bits / 8u));
    Put16(b, static_cast<std::uint16_t>(channels * (bits / 8u)));
    Put16(b, bits);
    // Length of the extension that follows: 0 for size 18, 22 for size 40. Those 22 bytes are 2 +
    // 4 plus subFormat, so subFormat must hold 16 bytes.
    if (size >= 18) Put16(b, static_cast<std::uint16_t>(size - 18));
    if (size >= 40) {
        Put16(b, bits);
        Put32(b, 4);
        b.insert(b.end(), subFormat.begin(), subFormat.end());
    }
    return b;
}

// "RIFF" size "WAVE" and the chunks in order.
inline Bytes Riff(const std::vector<Bytes>& chunks) {
    Bytes inner;
    PutText(inner, "WAVE");
    for (const Bytes& c : chunks) inner.insert(inner.end(), c.begin(), c.end());
    Bytes b;
    PutText(b, "RIFF");
    // Counts "WAVE" and the chunks but not the 8 bytes before them.
    Put32(b, static_cast<std::uint32_t>(inner.size()));
    b.insert(b.end(), inner.begin(), inner.end());
    return b;
}

inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline std::vector<float> ReadRawFloats(const fs::path& path) {
    const Bytes b = ReadBytes(path);
    // Rounds down, so trailing bytes that don't fill a float are dropped.
    std::vector<float> v(b.size() / 4);
    for (std::size_t i = 0; i < v.size(); ++i) {
        // The top byte is widened to unsigned first because shifting it by 24 as a promoted int
        // could reach the sign bit.
        const std::uint32_t u = b[4 * i] | (b[4 * i + 1] << 8) | (b[4 * i + 2] << 16) |
                                (static_cast<std::uint32_t>(b[4 * i + 3]) << 24);
        v[i] = std::bit_cast<float>(u);
    }
    return v;
}

inline double Rms(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    to = std::min(to, s.size());
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// The fundamental of a steady tone, in Hz, from its rising zero crossings (interpolated) between
// the frames from and to.
inline double ZeroCrossingFrequency(const std::vector<float>& s, int rate, std::size_t from, std::size_t to) {
    to = std::min(to, s.size());
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
            // The sign test above makes the divisor nonzero. Samples -0.25 at 10 and 0.75 at 11
            // give t = 10.25.
            const double t = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0.0) {
                first = t;
            } else {
                ++crossings;
            }
            last = t;
        }
    }
    // The first crossing only starts the clock, so crossings counts whole periods: 100 of them
    // over 4800 frames at 48000 Hz give 1000 Hz. Fewer than two crossings give 0.
    return crossings > 0 ? rate * crossings / (last - first) : 0.0;
}

} // namespace qv::testing
