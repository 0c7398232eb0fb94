/*
 * Reads WAV files into float samples and writes float samples as 16-bit WAV files. Reading walks
 * the chunks up to "data", leaves the stream at the first sample byte and decodes from there by
 * the sample size and format just found. Writing derives the two size fields from the samples,
 * then writes the header and the samples in that order. The steps report trouble by throwing,
 * which ReadWav and WriteWav turn into a log line and false. A WavObject serves one direction,
 * fixed by its mode.
 */
#include "speech/WavObject.h"

#include "engine/Log.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace qv {
namespace {

// Read may return fewer bytes than asked, so it is called until count is reached; a read of 0
// means the end of the stream and throws. The type IOException matters, as ReadFileData catches it
// at chunk headers.
std::vector<std::uint8_t> ReadExact(Stream& s, std::size_t count, const char* what) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t got = 0;
    while (got < count) {
        const std::size_t n = s.Read(bytes, got, count - got);
        if (n == 0) throw IOException(std::string("unexpected end of file in ") + what);
        got += n;
    }
    return bytes;
}

// WAV numbers are little-endian; building them from bytes works on hosts of either byte order. The
// bytes 34 12 (hex) give 0x1234.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
    // Widened before the shift: a top byte of 0x80 or more would not fit a signed int when shifted
    // by 24.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::string Id(Stream& s, const char* what) {
    const auto b = ReadExact(s, 4, what);
    return std::string(b.begin(), b.end());
}
std::uint32_t Read32(Stream& s, const char* what) { return U32(ReadExact(s, 4, what).data()); }

void Skip(Stream& s, std::int64_t bytes) {
    if (bytes > 0) s.Seek(bytes, SeekOrigin::Current);
}

void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xff));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
}
// The first four characters, padded with spaces.
void PutId(std::vector<std::uint8_t>& b, const std::string& id) {
    for (std::size_t i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(i < id.size() ? id[i] : ' '));
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
// With this code the real format is in the sub-format field.
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// 4-byte samples are floats unless the file says integer PCM (plainly or through the sub-format).
bool IntegerPcm(const WavFileData& d) {
    if (d.AUDIOFORMAT == kFormatPcm) return true;
    // SUB_FORMAT is hex text in file order, so "01-00-" at its start is the little-endian code 1,
    // PCM.
    return d.AUDIOFORMAT == kFormatExtensible && d.SUB_FORMAT.rfind("01-00-", 0) == 0;
}

} // namespace

WavObject::WavObject(FileHandlePtr fileHandle, WavFileMode fileMode)
    : fileHandle_(std::move(fileHandle)), fileMode_(fileMode) {}

bool WavObject::ReadWav() {
    if (fileMode_ != WavFileMode::ReadWav || fileHandle_ == nullptr) return false;
    std::unique_ptr<Stream> stream;
    try {
        stream = fileHandle_->GetFileStream(qv::FileMode::Open);
        if (stream == nullptr) throw IOException("cannot open " + fileHandle_->FullName());
        auto data = std::make_shared<WavFileData>(ReadFileData(*stream));
        ReadSamples(*stream, *data);
        stream->Close();
        // Stored only after everything has succeeded, so a failed read leaves the earlier
        // fileData_ in place.
        fileData_ = std::move(data);
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Error reading wav file: ") + e.what());
    }
    if (stream != nullptr) {
        try {
            stream->Close();
        } catch (const std::exception&) {
        }
    }
    return false;
}

bool WavObject::WriteWav(WavFileData& fileData) {
    if (fileMode_ != WavFileMode::WriteWav || fileHandle_ == nullptr) return false;
    std::unique_ptr<Stream> stream;
    try {
        stream = fileHandle_->GetFileStream(qv::FileMode::Create);
        if (stream == nullptr) throw IOException("cannot create " + fileHandle_->FullName());
        WriteWavFile(*stream, fileData);
        // Taken out of stream first: if Close throws, the cleanup below finds stream null and does
        // not discard or close it a second time.
        auto open = std::move(stream);
        open->Close();
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Error writing wav file: ") + e.what());
    }
    if (stream != nullptr) {
        try {
            stream->Discard();
            stream->Close();
        } catch (const std::exception&) {
        }
    }
    return false;
}

// Gives a 16-bit header with the two data-dependent sizes left for WriteWavFile to set. At two
// bytes a sample, 44100 Hz stereo has a block of 4 bytes and a rate of 176400 bytes a second.
WavFileData WavObject::ConstructHeaderPrototype(int sampleRate, int channels, int audioFormat) {
    WavFileData d;
    d.RIFF = "RIFF";
    d.WAVE = "WAVE";
    d.FMT = "fmt ";
    d.DATASTRING = "data";
    d.FACT = "fact";
    d.FORMAT_CHUNK_SIZE = 16;
    d.AUDIOFORMAT = static_cast<std::uint16_t>(audioFormat);
    d.CHANNELS = static_cast<std::uint16_t>(channels);
    d.SAMPLE_RATE = static_cast<std::uint32_t>(sampleRate);
    d.BYTE_RATE = static_cast<std::uint32_t>(sampleRate) * static_cast<std::uint32_t>(channels) * BYTES_PER_SAMPLE;
    d.BLOCK_ALIGN = static_cast<std::uint16_t>(channels * BYTES_PER_SAMPLE);
    d.BITS_PER_SAMPLE = 16;
    return d;
}

std::int64_t WavObject::CalculateDataSize(const std::vector<float>& samples) {
    return static_cast<std::int64_t>(samples.size()) * BYTES_PER_SAMPLE;
}

void WavObject::WriteWavFile(Stream& fileStream, WavFileData& fileData) {
    const std::int64_t dataSize = CalculateDataSize(fileData.SAMPLES);
    // The RIFF size leaves out the file's first 8 bytes: 44 of header less 8 is 36, so 2000 bytes
    // of data give 2036. Both sizes are 32-bit fields, and a longer sound is refused before
    // anything is written.
    if (dataSize > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()) - 36) {
        throw std::length_error("too many samples for a WAV file");
    }
    fileData.CHUNKSIZE = static_cast<std::uint32_t>(dataSize + 36);
    fileData.DATACHUNK_SIZE = static_cast<std::uint32_t>(dataSize);
    WriteHeader(fileStream, fileData);
    WriteSamples(fileStream, fileData.SAMPLES);
}

// Writes 44 bytes: 12 for RIFF, 24 for the format chunk and 8 for the data chunk's header.
// FORMAT_CHUNK_SIZE goes out as given, so it has to be 16 to match the format bytes that follow.
void WavObject::WriteHeader(Stream& fileStream, const WavFileData& fileData) {
    std::vector<std::uint8_t> h;
    h.reserve(44);
    PutId(h, fileData.RIFF);
    Put32(h, fileData.CHUNKSIZE);
    PutId(h, fileData.WAVE);
    PutId(h, fileData.FMT);
    Put32(h, fileData.FORMAT_CHUNK_SIZE);
    Put16(h, fileData.AUDIOFORMAT);
    Put16(h, fileData.CHANNELS);
    Put32(h, fileData.SAMPLE_RATE);
    Put32(h, fileData.BYTE_RATE);
    Put16(h, fileData.BLOCK_ALIGN);
    Put16(h, fileData.BITS_PER_SAMPLE);
    PutId(h, fileData.DATASTRING);
    Put32(h, fileData.DATACHUNK_SIZE);
    fileStream.SetPosition(0);
    fileStream.Write(h);
}

// Samples go out in blocks of 4096, which keeps both the number of writes and the memory small;
// 10000 samples make writes of 4096, 4096 and 1808.
void WavObject::WriteSamples(Stream& fileStream, const std::vector<float>& samples) {
    constexpr std::size_t kBlock = 4096;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kBlock * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        float s = samples[i];
        // NaN has no defined integer value, so it becomes silence before the conversion; the clamp
        // keeps loud samples from overflowing the 16-bit range.
        s = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
        const auto v = static_cast<std::int16_t>(s * INT16_RESCALE_FACTOR);
        Put16(bytes, static_cast<std::uint16_t>(v));
        if (bytes.size() >= kBlock * 2) {
            fileStream.Write(bytes);
            bytes.clear();
        }
    }
    if (!bytes.empty()) fileStream.Write(bytes);
}

// Other chunks may stand anywhere before the data, as long as the format precedes it; unknown ones
// are skipped by their size.
WavFileData WavObject::ReadFileData(Stream& fileStream) {
    WavFileData d;
    fileStream.SetPosition(0);
    d.RIFF = Id(fileStream, "the RIFF header");
    d.CHUNKSIZE = Read32(fileStream, "the RIFF header");
    d.WAVE = Id(fileStream, "the RIFF header");
    if (d.RIFF != "RIFF" || d.WAVE != "WAVE") throw std::runtime_error("not a RIFF WAVE file");

    bool haveFormat = false;
    for (;;) {
        std::string id;
        std::uint32_t size = 0;
        try {
            id = Id(fileStream, "a chunk header");
            size = Read32(fileStream, "a chunk header");
        } catch (const IOException&) {
            // The file ended where a chunk header was due; the message tells which needed chunk
            // had not been found.
            throw IOException(haveFormat ? "no data chunk" : "no format chunk");
        }
        // Chunks start at even offsets: one of 5 bytes is followed by a pad byte that its size
        // does not count, so 6 are passed over.
        const std::int64_t pad = size & 1u;
        if (id == "fmt ") {
            if (size < 16) throw std::runtime_error("format chunk of " + std::to_string(size) + " bytes");
            const auto f = ReadExact(fileStream, 16, "the format chunk");
            d.FMT = id;
            d.FORMAT_CHUNK_SIZE = size;
            d.AUDIOFORMAT = U16(&f[0]);
            d.CHANNELS = U16(&f[2]);
            d.SAMPLE_RATE = U32(&f[4]);
            d.BYTE_RATE = U32(&f[8]);
            d.BLOCK_ALIGN = U16(&f[12]);
            d.BITS_PER_SAMPLE = U16(&f[14]);
            // Every reader divides by these: a file without them holds no sound.
            if (d.CHANNELS == 0 || d.SAMPLE_RATE == 0) {
                throw std::runtime_error("format chunk with " + std::to_string(d.CHANNELS) + " channels at " +
                                         std::to_string(d.SAMPLE_RATE) + " Hz");
            }
            // Counts the chunk's bytes already read, so that the skip below lands on the next
            // chunk: of 20 bytes, 18 are read and 2 skipped.
            std::uint32_t used = 16;
            if (size >= 18) {
                d.CB_SIZE = U16(ReadExact(fileStream, 2, "the format chunk").data());
                used = 18;
            }
            if (size >= 40) {
                // These 22 bytes hold the valid bits at 0, the channel mask at 2 and, from 6, the
                // 16 bytes of the sub-format, kept as dashed hex for IntegerPcm.
                const auto x = ReadExact(fileStream, 22, "the format extension");
                d.VALID_BITS_PER_SAMPLE = U16(&x[0]);
                d.CHANNEL_MASK = U32(&x[2]);
                std::string guid;
                for (int i = 0; i < 16; ++i) {
                    char hex[4];
                    std::snprintf(hex, sizeof hex, "%02X", x[6 + static_cast<std::size_t>(i)]);
                    if (i > 0) guid += '-';
                    guid += hex;
                }
                d.SUB_FORMAT = guid;
                used = 40;
            }
            Skip(fileStream, static_cast<std::int64_t>(size - used) + pad);
            haveFormat = true;
        } else if (id == "fact") {
            d.FACT = id;
            d.FACT_SIZE = size;
            std::uint32_t used = 0;
            if (size >= 4) {
                d.FACT_SAMPLE_LENGTH = Read32(fileStream, "the fact chunk");
                used = 4;
            }
            Skip(fileStream, static_cast<std::int64_t>(size - used) + pad);
        } else if (id == "data") {
            if (!haveFormat) throw std::runtime_error("data chunk before the format chunk");
            d.DATASTRING = id;
            d.DATACHUNK_SIZE = size;
            // The stream now stands at the first sample, where ReadSamples starts; chunks after
            // the data are not read.
            return d;
        } else {
            Skip(fileStream, static_cast<std::int64_t>(size) + pad);
        }
    }
}

void WavObject::ReadSamples(Stream& fileStream, WavFileData& d) {
    const std::size_t bytesPerSample = d.BITS_PER_SAMPLE / 8u;
    std::uint64_t count = bytesPerSample == 0 ? 0 : d.DATACHUNK_SIZE / bytesPerSample;
    // A header may claim more than the file holds (or the "unknown" size of a streamed file):
    // only what is there is read.
    const std::int64_t left = std::max<std::int64_t>(0, fileStream.Length() - fileStream.Position());
    // Whole samples only: with 1000 bytes claimed but 601 left, 16-bit data gives 300.
    if (bytesPerSample > 0) count = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(left) / bytesPerSample);
    d.SAMPLES.assign(static_cast<std::size_t>(count), 0.0f);
    // The samples stay zero here, so a file of 8-bit samples keeps its length but is silent.
    if (bytesPerSample < 2 || bytesPerSample > 4) return; // other sizes are not decoded

    const bool integer32 = IntegerPcm(d);
    constexpr std::size_t kBlockSamples = 64 * 1024;
    std::vector<std::uint8_t> block(kBlockSamples * bytesPerSample);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t want = std::min<std::size_t>(kBlockSamples, static_cast<std::size_t>(count) - done);
        std::size_t got = 0;
        // Fills the block as far as the stream allows; going on after a short read could cut a
        // sample in two and shift those that follow.
        while (got < want * bytesPerSample) {
            const std::size_t n = fileStream.Read(block, got, want * bytesPerSample - got);
            if (n == 0) break;
            got += n;
        }
        const std::size_t whole = got / bytesPerSample;
        const std::uint8_t* p = block.data();
        float* out = d.SAMPLES.data() + done;
        // One plain loop per sample size: the 16-bit one, by far the most common, becomes vector code.
        if (bytesPerSample == 2) {
            for (std::size_t i = 0; i < whole; ++i) {
                out[i] = static_cast<float>(static_cast<std::int16_t>(U16(p + i * 2))) / INT16_RESCALE_FACTOR;
            }
        } else if (bytesPerSample == 3) {
            for (std::size_t i = 0; i < whole; ++i) {
                const std::uint8_t* q = p + i * 3;
                std::int32_t x = q[0] | (q[1] << 8) | (q[2] << 16);
                // Extends the sign from bit 23: 0xFFFFFF is 16777215, and less 16777216 that makes
                // -1.
                if (x & 0x800000) x -= 0x1000000;
                out[i] = static_cast<float>(x) / INT24_RESCALE_FACTOR;
            }
        } else if (integer32) {
            for (std::size_t i = 0; i < whole; ++i) {
                // A double holds a 32-bit integer exactly, so nothing is rounded before the
                // division.
                out[i] = static_cast<float>(static_cast<double>(static_cast<std::int32_t>(U32(p + i * 4))) / INT32_RESCALE_FACTOR);
            }
        } else {
            // A float file may hold NaN or infinity, which would poison every mix and filter the
            // samples go through: those read as silence.
            for (std::size_t i = 0; i < whole; ++i) {
                const float s = std::bit_cast<float>(U32(p + i * 4));
                out[i] = std::isfinite(s) ? s : 0.0f;
            }
        }
        done += whole;
        // The stream ended early: SAMPLES keeps its size, and the tail stays at the zeros it was
        // filled with.
        if (whole < want) break;
    }
}

} // namespace qv
