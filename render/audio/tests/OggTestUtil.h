#pragma once
// Ogg fixtures written into a scratch folder, and a reference decode straight from the native
// decoder (independent of the players).
#include "native/QuorvaneLibVorbis.h"
#include "tools/ogg/OggWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace oggtest {

class ScratchDir {
public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        path_ = std::filesystem::temp_directory_path() / ("qv_render_ogg_" + name);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

inline std::vector<std::uint8_t> SineOgg(int frames, int channels, int rate, float hz = 440.0f) {
    return qv::tools::EncodeOggVorbis(qv::tools::SineWave(frames, channels, rate, hz), {channels, rate, 0.4f, 3});
}

// Hiss on a sine: a file large enough to cut in places that leave its headers whole.
inline std::vector<std::uint8_t> NoisyOgg(int frames, int channels, int rate) {
    std::vector<float> signal = qv::tools::SineWave(frames, channels, rate, 440.0f, 0.3f);
    std::uint32_t state = 12345;
    for (float& v : signal) {
        state = state * 1664525u + 1013904223u;
        v += 0.2f * (static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f);
    }
    return qv::tools::EncodeOggVorbis(signal, {channels, rate, 0.4f, 5});
}

// Ogg page checksum: CRC-32, polynomial 0x04C11DB7, not reflected, over the page with its CRC
// field zeroed.
inline void FixPageCrc(std::vector<std::uint8_t>& ogg, std::size_t page, std::size_t pageLength) {
    for (int i = 0; i < 4; ++i) ogg[page + 22 + static_cast<std::size_t>(i)] = 0;
    std::uint32_t crc = 0;
    for (std::size_t i = page; i < page + pageLength; ++i) {
        crc ^= static_cast<std::uint32_t>(ogg[i]) << 24;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) ogg[page + 22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
}

inline std::size_t PageLength(const std::vector<std::uint8_t>& ogg, std::size_t page) {
    const std::size_t segments = ogg[page + 26];
    std::size_t length = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i) length += ogg[page + 27 + i];
    return length;
}

// The stream claims to end at `granule` frames: the last page's granule position says so.
inline std::vector<std::uint8_t> ClaimingLength(std::vector<std::uint8_t> ogg, std::uint64_t granule) {
    std::size_t last = 0;
    for (std::size_t page = 0; page + 27 <= ogg.size(); page += PageLength(ogg, page)) last = page;
    for (int i = 0; i < 8; ++i) ogg[last + 6 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(granule >> (8 * i));
    FixPageCrc(ogg, last, PageLength(ogg, last));
    return ogg;
}

// The identification header (the first page) claims another sample rate.
inline std::vector<std::uint8_t> ClaimingRate(std::vector<std::uint8_t> ogg, std::uint32_t rate) {
    const std::size_t packet = 27 + ogg[26];  // "\x01vorbis", version (4), channels (1), rate (4)
    for (int i = 0; i < 4; ++i) ogg[packet + 12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(rate >> (8 * i));
    FixPageCrc(ogg, 0, PageLength(ogg, 0));
    return ogg;
}

inline std::string WriteSine(const std::string& path, int frames, int channels, int rate, float hz = 440.0f) {
    return WriteBytes(path, SineOgg(frames, channels, rate, hz));
}

// Every float of the file, decoded in one go.
inline std::vector<float> ReferenceDecode(const std::string& path) {
    static std::vector<float>* sink = nullptr;
    std::vector<float> out;
    sink = &out;
    void* handle = native::CreateDecoder(
        0xfffffff0u, 0, nullptr, [](std::uint32_t, const float* d, std::int32_t n) { sink->insert(sink->end(), d, d + n); },
        nullptr);
    if (native::InitializeFileDecoder(handle, path.c_str())) {
        while (native::GenerateFileSampleData(handle) == 0) {
        }
    }
    native::DestroyFileDecoder(handle);
    sink = nullptr;
    return out;
}

} // namespace oggtest
