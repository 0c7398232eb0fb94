/*
 * Decodes an audio file into a 16-bit PCM WAV. A header with a zero length goes first, the samples
 * are streamed behind it, and the header is then written again with the true size. All of this
 * happens in a ".part" file that takes the output's name only at the end, so a failed conversion
 * leaves an existing output as it was.
 */
#include "native/WavConverter.h"

#include "native/MediaAudioReader.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

namespace native {

namespace {

// The 44-byte header of 16-bit PCM at RATE.
std::array<std::uint8_t, 44> Header(int channels, std::uint32_t dataBytes) {
    std::array<std::uint8_t, 44> h{};
    std::size_t at = 0;
    // Lowest byte first, as WAV requires: 36 in four bytes is 24 00 00 00 in hexadecimal.
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h[at++] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xff);
    };
    const auto id = [&](const char* text) {
        for (int i = 0; i < 4; ++i) h[at++] = static_cast<std::uint8_t>(text[i]);
    };
    const auto ch = static_cast<std::uint32_t>(channels);
    id("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, so 1000 data bytes give 1036.
    put(dataBytes + 36, 4);
    id("WAVE");
    id("fmt ");
    put(16, 4);
    put(1, 2);
    put(ch, 2);
    put(WavConverter::RATE, 4);
    put(WavConverter::RATE * ch * 2, 4);
    put(ch * 2, 2);
    put(16, 2);
    id("data");
    put(dataBytes, 4);
    return h;
}

} // namespace

// Returns the frames written, or -1 for a missing path, -2 for an unreadable input, -3 when the
// file cannot be created or renamed and -4 when reading or writing fails.
int WavConverter::Convert(const std::string& input, const std::string& output, bool mono, std::string& error) {
    if (input.empty() || output.empty()) {
        error = "no input or output path";
        return -1;
    }
    const int channels = mono ? 1 : 2;
    MediaAudioReader reader;
    if (!reader.Open(input, RATE, channels, MediaAudioReader::Format::Int16Interleaved, error)) return -2;

    const std::string partial = output + ".part";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot write " + output;
        return -3;
    }
    out.write(reinterpret_cast<const char*>(Header(channels, 0).data()), 44);
    // Keeps the RIFF size, data plus 36, within its 32 bits.
    constexpr std::uint64_t LIMIT = std::numeric_limits<std::uint32_t>::max() - 36;
    std::uint64_t dataBytes = 0;
    bool tooLong = false;
    const bool ok = reader.ReadAll(
        [&](const std::uint8_t* const* planes, int frames) {
            const std::uint64_t bytes = static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(channels) * 2;
            if (dataBytes + bytes > LIMIT) {
                // Records why the reading was stopped, so that the message below can name the
                // cause.
                tooLong = true;
                return false;
            }
            out.write(reinterpret_cast<const char*>(planes[0]), static_cast<std::streamsize>(bytes));
            dataBytes += bytes;
            return static_cast<bool>(out);
        },
        error);
    if (ok && out) {
        out.seekp(0);
        const auto header = Header(channels, static_cast<std::uint32_t>(dataBytes));
        out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    }
    // Closed before the check, because buffered bytes may fail to reach the disk only now.
    out.close();
    std::error_code ec;
    if (!ok || !out) {
        std::filesystem::remove(partial, ec);
        if (tooLong) error = "the audio is too long for a WAV file";
        if (error.empty()) error = "cannot write " + output;
        return -4;
    }
    std::filesystem::rename(partial, output, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        error = "cannot write " + output;
        return -3;
    }
    // One frame holds a sample per channel: 4000 stereo bytes are 1000 frames.
    const auto frames = dataBytes / (static_cast<std::uint64_t>(channels) * 2);
    return frames > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(frames);
}

} // namespace native
