#pragma once
// "soxwrapper": runs one effect chain at a time over libsox. An input file (a WAV, or headerless
// samples when the name ends in ".raw": 32-bit floats at precision 32, signed 16-bit integers at
// precision 16) passes through the effects, is resampled to the destination rate and written as a
// 16-bit PCM WAV.
//
// Use: init, begin, add effects, end, quit. Every call answers SOX_WRAPPER_OK or an error code and
// writes the reason to the log. A chain that fails to run leaves no output file behind.
//
// Effect names and arguments come from content, so only effects that change samples and read or
// write no file (pitch, bass, treble, overdrive, echo, gain, reverb, chorus, flanger,
// phaser, speed, tempo, vol, highpass, lowpass, equalizer, bend) with one to four plain decimal
// numbers (at most SOX_WRAPPER_MAX_ARGUMENT_LENGTH characters, no exponent; bend takes
// "start,cents,end" triples of them) within bounds reach libsox; speed and tempo factors lie in
// 0.25..4. Anything else is refused with SOX_WRAPPER_REFUSED and the chain goes on without it.
// pitch, bass, treble, overdrive and gain with a single argument of zero are accepted and left out
// of the chain: the output is the same to the byte, and the chain runs faster.
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {

enum {
    SOX_WRAPPER_OK = 0,
    SOX_WRAPPER_ERROR = 1,   // libsox failed (opening, reading, writing, an effect's own checks)
    SOX_WRAPPER_REFUSED = 2, // an effect or argument that is not allowed
    SOX_WRAPPER_STATE = 3,   // called out of order (no init, no open chain, a chain already open)
    SOX_WRAPPER_INVALID = 4, // a missing path or a rate, channel count or precision out of range
};

enum { SOX_WRAPPER_MAX_ARGUMENT_LENGTH = 24 };

int sox_wrapper_init(void);
int sox_wrapper_begin_effects_chain(const char* in_path, const char* out_path, std::int32_t frequency,
                                    std::int32_t channels, std::int32_t precision, std::int32_t dest_sample_rate);
// arg1 to arg4 may be null; the arguments end at the first null.
int sox_wrapper_add_effect(const char* effect, const char* arg1, const char* arg2, const char* arg3,
                           const char* arg4);
int sox_wrapper_end_effects_chain(void);
int sox_wrapper_quit(void);

// A chain that runs while its input is still being written (a raw 32-bit float file that another
// thread appends to), on a thread of its own: begin (after init), add effects as above, run; the
// chain then follows the file as it grows. end tells it the file is complete, waits for the chain
// to finish and answers its result; cancel stops it and removes its output. Either frees the
// stream. The output is the same to the byte as the plain chain's over the finished file. A
// stream holds the library until it is freed, so quit may come before end. Streams run beside
// each other and beside the plain chain.
typedef struct sox_wrapper_stream sox_wrapper_stream;

int sox_wrapper_stream_begin(sox_wrapper_stream** stream, const char* in_path, const char* out_path,
                             std::int32_t frequency, std::int32_t channels, std::int32_t precision,
                             std::int32_t dest_sample_rate);
int sox_wrapper_stream_add_effect(sox_wrapper_stream* stream, const char* effect, const char* arg1, const char* arg2,
                                  const char* arg3, const char* arg4);
int sox_wrapper_stream_run(sox_wrapper_stream* stream);
int sox_wrapper_stream_end(sox_wrapper_stream* stream);
void sox_wrapper_stream_cancel(sox_wrapper_stream* stream);

// A stream whose input and output stay in memory: 32-bit float samples handed over by write (from
// any thread, before or after run) pass through the chain into *output, each the 16-bit sample the
// WAV output would hold (the same to the bit) divided by 32767, as a WAV reader gives it back. complete says the input is whole (from any thread);
// end (which completes it too) waits for the chain, after which *output is read; on cancel or a
// failed chain *output is left empty. The output vector must outlive the stream.
int sox_wrapper_stream_begin_samples(sox_wrapper_stream** stream, std::int32_t frequency, std::int32_t channels,
                                     std::int32_t dest_sample_rate, std::vector<float>* output);
int sox_wrapper_stream_write(sox_wrapper_stream* stream, const float* samples, std::size_t count);
int sox_wrapper_stream_complete(sox_wrapper_stream* stream);

} // extern "C"
