/*
 * Wraps vorbisfile in a handle that decodes either a file or bytes the caller pushes, and hands
 * the result to callbacks as interleaved floats. Both ways of opening end in Opened, which checks
 * the stream and reports its parameters, and both generate calls run on DecodeOnce. A file call
 * makes one step, while a pushed call appends its bytes and steps until the decoder runs dry. The
 * pushed flag keeps the two modes apart: the generate call of one mode answers 1 on a decoder
 * opened in the other.
 */
#include "native/QuorvaneLibVorbis.h"

// The static callback tables of the header would be unused here.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace native {

namespace {

// Gaps in one step before the input counts as broken; a gap always consumes input, so this only
// bounds the work of a single step on badly damaged data.
constexpr int MAX_HOLES_PER_STEP = 1000;

std::string ErrorText(long code) {
    switch (code) {
    case OV_EREAD: return "read error";
    case OV_EFAULT: return "internal decoder fault";
    case OV_EIMPL: return "unsupported stream feature";
    case OV_EINVAL: return "invalid decoder state";
    case OV_ENOTVORBIS: return "not Ogg Vorbis data";
    case OV_EBADHEADER: return "corrupt Vorbis header";
    case OV_EVERSION: return "unsupported Vorbis version";
    case OV_EBADPACKET: return "corrupt packet";
    case OV_EBADLINK: return "corrupt link in the stream";
    case OV_ENOSEEK: return "stream is not seekable";
    case OV_HOLE: return "gap in the data";
    // Codes without a case keep their number, so the log line still identifies them.
    default: return "error " + std::to_string(code);
    }
}

// The state behind the opaque handle. In pushed mode vorbisfile keeps a pointer to this object as
// its data source, so it must not move while the stream is open.
struct Decoder {
    std::uint32_t id = 0;
    std::int32_t bufferSize = 0;
    VorbisLogCallback log = nullptr;
    VorbisSampleCallback samples = nullptr;
    VorbisParameterCallback parameters = nullptr;

    OggVorbis_File file{};
    // True only while file holds an opened stream; the destructor relies on it to call ov_clear
    // just when there is something to release.
    bool open = false;
    bool pushed = false; // opened on pushed bytes
    // The count reported at the open. Later links of a chained stream must match it, since the
    // caller is told only once.
    int channels = 0;

    // Pushed bytes not yet taken by the decoder.
    std::vector<std::uint8_t> input;
    // Offset of the first untaken byte in input, never beyond its size. Reads only advance it;
    // DropReadInput does the erasing.
    std::size_t inputRead = 0;

    std::vector<float> interleaved;

    void Log(const std::string& message) const {
        if (log) log(id, message.c_str());
    }

    ~Decoder() {
        if (open) ov_clear(&file);
    }
};

Decoder* As(void* handle) { return static_cast<Decoder*>(handle); }

// The read callback, with fread's contract: it answers whole items, not bytes. With 10 bytes left,
// size 4 and count 5 it copies 2 items (8 bytes) and leaves 2 bytes for later.
std::size_t ReadPushed(void* target, std::size_t size, std::size_t count, void* source) {
    auto* d = static_cast<Decoder*>(source);
    const std::size_t available = d->input.size() - d->inputRead;
    const std::size_t items = size == 0 ? 0 : std::min(count, available / size);
    if (items == 0) {
        // The decoder reads "no bytes and errno set" as a read error, "no bytes" as the end for now.
        errno = 0;
        return 0;
    }
    std::memcpy(target, d->input.data() + d->inputRead, items * size);
    d->inputRead += items * size;
    return items;
}

// Runs after a batch of reads instead of in each one, so the unread rest is shifted to the front
// once per push.
void DropReadInput(Decoder& d) {
    d.input.erase(d.input.begin(), d.input.begin() + static_cast<std::ptrdiff_t>(d.inputRead));
    d.inputRead = 0;
}

// Takes the stream's parameters once it is open; false (and closed) for a stream we cannot play.
bool Opened(Decoder& d, bool report) {
    d.open = true;
    const vorbis_info* info = ov_info(&d.file, -1);
    if (!info || info->channels <= 0 || info->rate <= 0 || info->rate > INT32_MAX) {
        d.Log("Ogg stream has no usable channel count or sample rate");
        ov_clear(&d.file);
        d.open = false;
        return false;
    }
    d.channels = info->channels;
    std::int64_t length = 0;
    // Pushed input can't seek, so its total length is unknown and stays 0. A negative total, which
    // is an error code, becomes 0 as well.
    if (!d.pushed) {
        const ogg_int64_t total = ov_pcm_total(&d.file, -1);
        length = total > 0 ? total : 0;
    }
    if (report && d.parameters) d.parameters(d.id, static_cast<std::int32_t>(info->rate), d.channels, length);
    return true;
}

bool OpenFile(Decoder& d, const char* path, bool report) {
    if (!path) {
        d.Log("No file path");
        return false;
    }
    const int result = ov_fopen(path, &d.file);
    if (result != 0) {
        // Back to the zeroed state, so the same handle can try another open.
        d.file = OggVorbis_File{};
        d.Log(std::string("Cannot open ") + path + " as Ogg Vorbis: " + ErrorText(result));
        return false;
    }
    return Opened(d, report);
}

enum class Step { Samples, End, Error, Starved };

// One read of at most MAX_SAMPLES_PER_CALLBACK floats, handed to the sample callback.
Step DecodeOnce(Decoder& d) {
    // The limit counts floats, while vorbisfile wants frames: 2048 / 2 channels gives 1024 frames,
    // 2048 / 6 gives 341 frames, or 2046 floats.
    const int maxFrames = std::max(1, MAX_SAMPLES_PER_CALLBACK / d.channels);
    for (int holes = 0; holes < MAX_HOLES_PER_STEP; ++holes) {
        float** pcm = nullptr;
        int link = 0;
        const long frames = ov_read_float(&d.file, &pcm, maxFrames, &link);
        if (frames == OV_HOLE) {
            // Only the first gap of a step is logged, so damaged data doesn't flood the log.
            if (holes == 0) d.Log("Ogg stream: " + ErrorText(frames) + ", skipped");
            continue;
        }
        if (frames < 0) {
            d.Log("Ogg stream: " + ErrorText(frames) + ", decoding stops");
            return Step::Error;
        }
        // Zero frames end a file for good. For pushed bytes they only mean that the input so far
        // is used up, and a later push can continue.
        if (frames == 0) return d.pushed ? Step::Starved : Step::End;
        const vorbis_info* info = ov_info(&d.file, link);
        if (!info || info->channels != d.channels) {
            d.Log("Ogg stream changes its channel count, decoding stops");
            return Step::Error;
        }
        const auto count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(d.channels);
        d.interleaved.resize(count);
        for (long f = 0; f < frames; ++f) {
            for (int c = 0; c < d.channels; ++c) {
                // vorbisfile delivers one array per channel, and the callback wants frames side by
                // side: in stereo, frame 3 of channel 1 goes to index 3 * 2 + 1 = 7.
                d.interleaved[static_cast<std::size_t>(f) * d.channels + c] = pcm[c][f];
            }
        }
        if (d.samples) d.samples(d.id, d.interleaved.data(), static_cast<std::int32_t>(count));
        return Step::Samples;
    }
    d.Log("Ogg stream: too many gaps in the data, decoding stops");
    return Step::Error;
}

} // namespace

extern "C" {

// Each callback may be null, as it is checked before every call. Nothing is opened here.
void* CreateDecoder(std::uint32_t instanceId, std::int32_t bufferSize, VorbisLogCallback logCallback,
                    VorbisSampleCallback sampleCallback, VorbisParameterCallback parameterCallback) {
    auto* d = new (std::nothrow) Decoder();
    if (!d) return nullptr;
    d->id = instanceId;
    d->bufferSize = bufferSize;
    d->log = logCallback;
    d->samples = sampleCallback;
    d->parameters = parameterCallback;
    return d;
}

std::int32_t InitializeFileDecoder(void* handle, const char* filePath) {
    Decoder* d = As(handle);
    if (!d) return 0;
    if (d->open) {
        d->Log("Decoder is already open");
        return 0;
    }
    d->pushed = false;
    return OpenFile(*d, filePath, true) ? 1 : 0;
}

std::int32_t GenerateFileSampleData(void* handle) {
    Decoder* d = As(handle);
    if (!d || !d->open || d->pushed) return 1;
    return DecodeOnce(*d) == Step::Samples ? 0 : 1;
}

// Opening from here doesn't fire the parameter callback. On a decoder that is already open,
// filePath is ignored and only the position changes.
std::int32_t SetFilePosition(void* handle, const char* filePath, std::int32_t positionFrames) {
    Decoder* d = As(handle);
    if (!d || d->pushed) return 0;
    if (!d->open && !OpenFile(*d, filePath, false)) return 0;
    if (positionFrames < 0) return 0;
    const int result = ov_pcm_seek(&d->file, positionFrames);
    if (result != 0) {
        d->Log("Cannot seek to frame " + std::to_string(positionFrames) + ": " + ErrorText(result));
        return 0;
    }
    return 1;
}

// A null handle is fine, since deleting null does nothing. The destructor closes a stream that is
// still open.
void DestroyFileDecoder(void* handle) { delete As(handle); }

std::int32_t InitializeStreamDecoder(void* handle, const std::uint8_t* bytes, std::int32_t count) {
    Decoder* d = As(handle);
    if (!d) return 0;
    if (d->open) {
        d->Log("Decoder is already open");
        return 0;
    }
    if (!bytes || count <= 0) {
        d->Log("No Ogg data");
        return 0;
    }
    d->pushed = true;
    // Copied, so the caller's buffer is needed only during this call.
    d->input.assign(bytes, bytes + count);
    d->inputRead = 0;
    // Without a seek callback vorbisfile treats the source as a plain stream, and without a close
    // callback ov_clear leaves the Decoder object alone.
    const ov_callbacks callbacks{&ReadPushed, nullptr, nullptr, nullptr};
    const int result = ov_open_callbacks(d, &d->file, nullptr, 0, callbacks);
    if (result != 0) {
        d->file = OggVorbis_File{};
        d->input.clear();
        d->Log("Cannot open pushed data as Ogg Vorbis: " + ErrorText(result));
        return 0;
    }
    // The open has taken at least the headers; what vorbisfile read beyond them sits in its own
    // buffers and isn't lost by this.
    DropReadInput(*d);
    return Opened(*d, true) ? 1 : 0;
}

std::int32_t GenerateStreamedSampleData(void* handle, const std::uint8_t* bytes, std::int32_t count) {
    Decoder* d = As(handle);
    if (!d || !d->open || !d->pushed) return 1;
    if (bytes && count > 0) d->input.insert(d->input.end(), bytes, bytes + count);
    // An empty push marks the end of the stream: what is left is still decoded, then the answer is
    // 1 instead of 0.
    const bool last = !bytes || count <= 0;
    for (;;) {
        const Step step = DecodeOnce(*d);
        if (step == Step::Samples) continue;
        DropReadInput(*d);
        if (step == Step::Error) return 1;
        return last ? 1 : 0;
    }
}

void DestroyStreamDecoder(void* handle) { delete As(handle); }

} // extern "C"

} // namespace native
