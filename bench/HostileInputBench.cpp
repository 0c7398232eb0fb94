// Peak memory for crafted inputs whose headers claim far more than their bytes hold: a JPEG of a
// few hundred bytes claiming 16000 x 16000, an Ogg stream claiming 2^31 frames, and a 1 MB
// archive whose thousand entries share one range. The counter "peak_growth_kB" is how far the
// process's peak resident size rose while the input was read (0 when it stayed below an earlier
// peak); each stays near the input's own size.
#include "engine/AssetArchive.h"
#include "engine/Image.h"
#include "engine/JpegCodec.h"
#include "render/audio/BufferedAudioPlayer.h"
#include "tools/ogg/OggWriter.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls when memory is
// freed.
long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Encodes a real 16 x 16 picture and changes only the size in its frame header, so the rest of the
// file stays as the encoder wrote it.
std::vector<std::uint8_t> CraftedJpeg() {
    engine::Image image(16, 16, {90, 120, 200, 255});
    std::vector<std::uint8_t> jpeg = engine::JpegCodec::Encode(image, 50);
    // Looks for the baseline frame header, FF C0. After the marker come two bytes of length and
    // one of precision, so height is at i + 5 and width at i + 7, high byte first: 16000 is 3E 80.
    // The bound i + 8 keeps the last byte written inside the data.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            for (std::size_t at : {i + 5, i + 7}) {  // height, width: 16000
                jpeg[at] = 16000 >> 8;
                jpeg[at + 1] = 16000 & 0xFF;
            }
            break;
        }
    }
    return jpeg;
}

// Ogg's checksum takes the high bit first, starts at 0 and has no final inversion, so zlib's
// crc32, used for the archive below, cannot stand in for it. The range must lie within ogg.
std::uint32_t OggCrc(const std::vector<std::uint8_t>& ogg, std::size_t from, std::size_t length) {
    std::uint32_t crc = 0;
    for (std::size_t i = from; i < from + length; ++i) {
        crc ^= static_cast<std::uint32_t>(ogg[i]) << 24;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// A short stream whose last page claims 2^31 frames.
std::string CraftedOgg() {
    std::vector<std::uint8_t> ogg =
        qv::tools::EncodeOggVorbis(qv::tools::SineWave(4000, 2, 22050, 300.0f), {2, 22050, 0.4f, 7});
    // A page is a 27-byte header, a table whose length is in byte 26, and a body as long as the
    // table's entries add up to. Entries of 255 and 10 give 27 + 2 + 265 = 294.
    auto pageLength = [&](std::size_t page) {
        std::size_t length = 27 + ogg[page + 26];
        for (std::size_t i = 0; i < ogg[page + 26]; ++i) length += ogg[page + 27 + i];
        return length;
    };
    std::size_t last = 0;
    // Steps from page to page by length; last ends up at the start of the final one.
    for (std::size_t page = 0; page + 27 <= ogg.size(); page += pageLength(page)) last = page;
    const std::uint64_t granule = 0x7FFFFFF0u;
    // The granule position is 8 bytes at offset 6, low byte first. In the last page it tells a
    // reader the length of the stream.
    for (int i = 0; i < 8; ++i) ogg[last + 6 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(granule >> (8 * i));
    // The checksum field counts as zero while the page is summed, so it is cleared first and
    // filled in afterwards. With a wrong checksum a reader would drop the page and never meet the
    // claim.
    for (int i = 0; i < 4; ++i) ogg[last + 22 + static_cast<std::size_t>(i)] = 0;
    const std::uint32_t crc = OggCrc(ogg, last, pageLength(last));
    for (int i = 0; i < 4; ++i) ogg[last + 22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    // The process id keeps runs at the same time from sharing a file.
    const std::string path = (std::filesystem::temp_directory_path() / ("qv_bench_claim_" + std::to_string(::getpid()) + ".ogg")).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
    return path;
}

// 1000 entries over one shared 1 MB range: they would claim a gigabyte.
std::vector<std::uint8_t> SharedRangeArchive() {
    const std::vector<std::uint8_t> payload(1 << 20, 0x5A);
    const auto crc = static_cast<std::uint32_t>(crc32(0, payload.data(), static_cast<uInt>(payload.size())));
    std::vector<std::uint8_t> table;
    // Appends the low width bytes of v, lowest first.
    auto put = [&table](std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) table.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    constexpr int kEntries = 1000;
    for (int n = 0; n < kEntries; ++n) {
        const std::string name = "asset" + std::to_string(n);
        put(name.size(), 2);
        table.insert(table.end(), name.begin(), name.end());
        put(3, 2);
        table.insert(table.end(), {'b', 'i', 'n'});
        // Every entry gets the same start, size and checksum. The checksum is the payload's real
        // one, so the entries agree with the bytes they point at.
        put(0, 8);
        put(payload.size(), 8);
        put(crc, 4);
    }
    // Ahead of the table stand 20 bytes: 8 fixed ones, the entry count in 4 and the table's length
    // in 8. The payload follows the table once, however many entries name it.
    std::vector<std::uint8_t> out = {'Q', 'V', 'A', 'R', 1, 0, 0, 0};
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(kEntries >> (8 * i)));
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(table.size() >> (8 * i)));
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The input is already built when this is called, so its own memory is in the first reading and
// only what read adds to the peak is counted.
template <class Read>
void Measure(benchmark::State& state, std::size_t inputBytes, Read read) {
    const long before = PeakKb();
    for (auto _ : state) read();
    state.counters["input_kB"] = static_cast<double>(inputBytes) / 1024.0;
    state.counters["peak_growth_kB"] = static_cast<double>(PeakKb() - before);
}

void BM_CraftedJpeg(benchmark::State& state) {
    const auto jpeg = CraftedJpeg();
    Measure(state, jpeg.size(), [&] {
        std::string error;
        benchmark::DoNotOptimize(engine::JpegCodec::Decode(jpeg, &error));
    });
}
BENCHMARK(BM_CraftedJpeg);

void BM_CraftedOgg(benchmark::State& state) {
    const std::string path = CraftedOgg();
    Measure(state, std::filesystem::file_size(path), [&] {
        // The player lives for one run only, so it is gone before the file is removed below.
        qv::BufferedAudioPlayer player(0xBE7C0001u, "claim", path, 4000, 4096);
        benchmark::DoNotOptimize(player.GetAudioClip()->Samples());
    });
    std::filesystem::remove(path);
}
BENCHMARK(BM_CraftedOgg);

void BM_SharedRangeArchive(benchmark::State& state) {
    const auto archive = SharedRangeArchive();
    Measure(state, archive.size(), [&] {
        std::string error;
        benchmark::DoNotOptimize(engine::AssetArchive::TryLoadFromMemory(archive, "shared", &error));
    });
}
BENCHMARK(BM_SharedRangeArchive);

} // namespace
