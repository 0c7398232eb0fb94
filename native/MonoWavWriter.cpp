/*
 * Writes a 44-byte header with a data length of zero, appends samples while counting their bytes,
 * and rewrites the header with the count at Close. A failed write sticks in failed_ until the next
 * successful Open, so Close reports it even when the result of Append was ignored.
 */
#include "native/MonoWavWriter.h"

#include <array>
#include <bit>

namespace native {
namespace {

void Put(std::array<unsigned char, 44>& h, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) h[at + i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
}

std::array<unsigned char, 44> Header(int rate, std::uint32_t dataBytes) {
    std::array<unsigned char, 44> h{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    // The RIFF size leaves out its own 8 bytes of tag and length, so it is the 44-byte header less
    // 8, plus the data: 32000 data bytes give 32036.
    Put(h, 4, 36 + dataBytes, 4);
    Put(h, 16, 16, 4);
    Put(h, 20, 1, 2);
    Put(h, 22, 1, 2);
    Put(h, 24, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second, two for each mono sample: 32000 at 16000 Hz.
    Put(h, 28, static_cast<std::uint32_t>(rate) * 2, 4);
    Put(h, 32, 2, 2);
    Put(h, 34, 16, 2);
    h[36] = 'd';
    h[37] = 'a';
    h[38] = 't';
    h[39] = 'a';
    Put(h, 40, dataBytes, 4);
    return h;
}

} // namespace

// Completes the header of a file left open, but the result is lost; call Close to learn of a
// failure.
MonoWavWriter::~MonoWavWriter() { Close(); }

bool MonoWavWriter::Open(const std::string& path, int rate) {
    // Finishes a file still open, so that its header is completed before file_ is replaced.
    Close();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return false;
    dataBytes_ = 0;
    failed_ = false;
    const auto h = Header(rate, 0);
    if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) failed_ = true;
    rate_ = rate;
    return !failed_;
}

bool MonoWavWriter::Append(std::span<const std::int16_t> samples) {
    if (file_ == nullptr) return false;
    if (samples.empty()) return !failed_;
    // Samples are written as they lie in memory, which matches the file's byte order only on a
    // little-endian machine.
    static_assert(std::endian::native == std::endian::little);
    if (std::fwrite(samples.data(), 2, samples.size(), file_) != samples.size()) failed_ = true;
    dataBytes_ += static_cast<std::uint32_t>(samples.size() * 2);
    return !failed_;
}

bool MonoWavWriter::Close() {
    // A second Close writes nothing and repeats the earlier result.
    if (file_ == nullptr) return !failed_;
    const auto h = Header(rate_, dataBytes_);
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), file_) != h.size()) failed_ = true;
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

bool MonoWavWriter::Write(const std::string& path, int rate, std::span<const std::int16_t> samples) {
    MonoWavWriter writer;
    if (!writer.Open(path, rate)) return false;
    writer.Append(samples);
    return writer.Close();
}

} // namespace native
