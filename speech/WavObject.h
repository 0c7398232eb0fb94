#pragma once
// RIFF WAVE files: reads 16-, 24- and 32-bit files (integer or float) into float samples, and
// writes float samples as 16-bit PCM behind the plain 44-byte header. One object per file and
// direction.
//
// The reader walks the chunks after the format chunk and skips every one it does not know (LIST,
// cue, junk, ...) until "data"; a fact chunk is read wherever it stands. The writer clamps samples
// to -1..1, so loud samples saturate instead of wrapping round to the other sign.
#include "host/files/FileStream.h"
#include "host/files/IFileHandle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

enum class WavFileMode { WriteWav = 0, ReadWav = 1 };

struct WavFileData {
    std::string RIFF;
    std::uint32_t CHUNKSIZE = 0;
    std::string WAVE;
    std::string FMT;
    std::uint32_t FORMAT_CHUNK_SIZE = 0;
    std::uint16_t AUDIOFORMAT = 0;
    std::uint16_t CHANNELS = 0;
    std::uint32_t SAMPLE_RATE = 0;
    std::uint32_t BYTE_RATE = 0;
    std::uint16_t BLOCK_ALIGN = 0;
    std::uint16_t BITS_PER_SAMPLE = 0;
    std::uint16_t CB_SIZE = 0;
    std::uint16_t VALID_BITS_PER_SAMPLE = 0;
    std::uint32_t CHANNEL_MASK = 0;
    // "01-00-00-00-00-00-10-00-80-00-00-AA-00-38-9B-71" for extensible PCM.
    std::string SUB_FORMAT;
    std::string FACT;
    std::uint32_t FACT_SIZE = 0;
    std::uint32_t FACT_SAMPLE_LENGTH = 0;
    // Id of the chunk whose samples follow: "data" for every file read.
    std::string DATASTRING;
    std::string FACT_ID;
    std::uint32_t DATACHUNK_SIZE = 0;
    // In file order, channels interleaved, nominally -1 to 1.
    std::vector<float> SAMPLES;
};

class WavObject {
public:
    static constexpr int BYTES_PER_SAMPLE = 2;
    static constexpr float INT16_RESCALE_FACTOR = 32767.0f;
    static constexpr float INT24_RESCALE_FACTOR = 8388607.0f;
    static constexpr float INT32_RESCALE_FACTOR = 2147483647.0f;

    WavObject(FileHandlePtr fileHandle, WavFileMode fileMode);

    // Read mode only. Errors are logged ("Error reading wav file: ...") and leave FileData as it was.
    bool ReadWav();
    // Write mode only. Replaces the file; sets the two size fields of fileData. Errors are logged
    // ("Error writing wav file: ...") and keep the previous file.
    bool WriteWav(WavFileData& fileData);

    // Null before a successful read.
    const std::shared_ptr<WavFileData>& FileData() const { return fileData_; }
    const FileHandlePtr& FileHandle() const { return fileHandle_; }
    WavFileMode Mode() const { return fileMode_; }

    // A 16-bit header for that rate, channel count and format code, without samples.
    static WavFileData ConstructHeaderPrototype(int sampleRate, int channels, int audioFormat);
    // Bytes of 16-bit samples.
    static std::int64_t CalculateDataSize(const std::vector<float>& samples);

    // The steps of WriteWav and ReadWav, on an open stream; they throw on failure.
    static void WriteWavFile(Stream& fileStream, WavFileData& fileData);
    static void WriteSamples(Stream& fileStream, const std::vector<float>& samples);
    // The 44 header bytes at the start of the stream, sizes as fileData holds them.
    static void WriteHeader(Stream& fileStream, const WavFileData& fileData);
    // Header fields up to the start of the samples.
    static WavFileData ReadFileData(Stream& fileStream);
    static void ReadSamples(Stream& fileStream, WavFileData& wavFileData);

private:
    FileHandlePtr fileHandle_;
    WavFileMode fileMode_;
    std::shared_ptr<WavFileData> fileData_;
};

} // namespace qv
