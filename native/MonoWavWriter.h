#pragma once
// Writes 16-bit mono PCM WAV files as samples arrive; the header's sizes are set at Close.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace native {

class MonoWavWriter {
public:
    MonoWavWriter() = default;
    ~MonoWavWriter();
    MonoWavWriter(const MonoWavWriter&) = delete;
    MonoWavWriter& operator=(const MonoWavWriter&) = delete;

    bool Open(const std::string& path, int rate);
    bool Append(std::span<const std::int16_t> samples);
    // Completes the header; false when any write failed.
    bool Close();
    bool IsOpen() const { return file_ != nullptr; }

    // Open, Append and Close in one.
    static bool Write(const std::string& path, int rate, std::span<const std::int16_t> samples);

private:
    std::FILE* file_ = nullptr;
    std::uint32_t dataBytes_ = 0;
    bool failed_ = false;
    int rate_ = 0;
};

} // namespace native
