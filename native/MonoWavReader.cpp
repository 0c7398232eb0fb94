/*
 * Turns a RIFF/WAVE file into 16-bit mono samples by walking its chunks in file order. The format
 * chunk fixes channel count, rate and sample width; the data chunk is decoded with them and ends
 * the walk; other chunks are skipped. Samples pass through a double in -1 to 1, where the channels
 * of a frame are averaged, before being scaled back to 16 bits.
 */
#include "native/MonoWavReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

namespace native {
namespace {

// Ten minutes of 8 channels of 32-bit samples at 96 kHz is far beyond any recording.
constexpr std::uint64_t kMaxDataBytes = 600ull * 96000 * 8 * 4;

std::uint32_t U32(const unsigned char* p) {
    // The top byte is widened to unsigned first, because shifting a byte of 0x80 or more by 24
    // does not fit a signed int. The bytes 10 27 00 00 (hex) give 10000.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Maps one little-endian sample to -1..1 by dividing by half its range, so 16-bit -32768 becomes
// -1.0. Eight-bit samples are unsigned with their zero at 128.
double SampleAt(const unsigned char* p, int bits, bool isFloat) {
    if (isFloat) {
        float f = 0;
        // memcpy because p need not be aligned for a float. NaN and infinity become silence, so
        // they cannot spoil the channel average.
        std::memcpy(&f, p, 4);
        return std::isfinite(f) ? std::clamp(static_cast<double>(f), -1.0, 1.0) : 0.0;
    }
    switch (bits) {
    case 8: return (p[0] - 128) / 128.0;
    case 16: return static_cast<std::int16_t>(U16(p)) / 32768.0;
    case 24: {
        std::int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
        // Extends the sign of bit 23: 0xFFFFFF is 16777215, less 16777216 gives -1.
        if (v & 0x800000) v -= 0x1000000;
        return v / 8388608.0;
    }
    // Only 32-bit samples arrive here, since Read rejects widths other than 8, 16, 24 and 32.
    default: return static_cast<std::int32_t>(U32(p)) / 2147483648.0;
    }
}

} // namespace

std::optional<MonoWavReader::Sound> MonoWavReader::Read(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        error = "not a WAV file: " + path;
        return std::nullopt;
    }
    int channels = 0, bits = 0, rate = 0;
    bool isFloat = false, haveFormat = false;
    while (true) {
        unsigned char header[8];
        if (!in.read(reinterpret_cast<char*>(header), 8)) {
            error = "no data chunk in " + path;
            return std::nullopt;
        }
        const std::uint32_t size = U32(header + 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            // The fields read below need 16 bytes, and the upper limit is the size of the fmt
            // buffer, which a larger chunk would overrun.
            if (size < 16 || size > 64) {
                error = "malformed format chunk in " + path;
                return std::nullopt;
            }
            unsigned char fmt[64];
            if (!in.read(reinterpret_cast<char*>(fmt), size)) {
                error = "truncated format chunk in " + path;
                return std::nullopt;
            }
            std::uint16_t tag = U16(fmt);
            // 0xFFFE marks the extensible format, whose real tag is the first two bytes of the
            // subformat at offset 24, hence at least 26 bytes. A shorter chunk keeps 0xFFFE and is
            // rejected as unsupported.
            if (tag == 0xFFFE && size >= 26) tag = U16(fmt + 24);
            channels = U16(fmt + 2);
            rate = static_cast<int>(U32(fmt + 4));
            bits = U16(fmt + 14);
            isFloat = tag == 3;
            const bool pcmOk = tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            if (!(pcmOk || (isFloat && bits == 32)) || channels < 1 || channels > 8 || rate < 1000 || rate > 384000) {
                error = "unsupported WAV format in " + path;
                return std::nullopt;
            }
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat) {
                error = "data before format in " + path;
                return std::nullopt;
            }
            // Never zero, because the format check guarantees at least one channel and 8 bits; the
            // division below relies on that.
            const std::size_t frameBytes = static_cast<std::size_t>(channels) * (bits / 8);
            // Limits the allocation to 1,843,200,000 bytes whatever size the header claims.
            std::uint64_t bytes = std::min<std::uint64_t>(size, kMaxDataBytes);
            std::vector<unsigned char> data(static_cast<std::size_t>(bytes));
            in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
            data.resize(static_cast<std::size_t>(in.gcount()));  // a short last chunk keeps what is there
            Sound sound;
            sound.rate = rate;
            // Drops an incomplete last frame: 10 bytes of 16-bit stereo make 2 frames of 4 bytes.
            const std::size_t frames = data.size() / frameBytes;
            sound.samples.reserve(frames);
            for (std::size_t f = 0; f < frames; ++f) {
                double sum = 0;
                for (int c = 0; c < channels; ++c) sum += SampleAt(&data[f * frameBytes + c * (bits / 8)], bits, isFloat);
                // Channels at 0.5 and -0.25 average to 0.125 and give 4096. A full-scale 1.0 would
                // give 32768, one more than 16 bits hold, so it is clamped to 32767.
                const double v = std::clamp(sum / channels * 32768.0, -32768.0, 32767.0);
                sound.samples.push_back(static_cast<std::int16_t>(std::lround(v)));
            }
            return sound;
        } else {
            // Chunks are padded to an even length, so a chunk of 5 bytes is skipped as 6.
            in.seekg(size + (size & 1), std::ios::cur);
            if (!in) {
                error = "truncated chunk in " + path;
                return std::nullopt;
            }
        }
    }
}

} // namespace native
