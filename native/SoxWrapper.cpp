#include "native/SoxWrapper.h"

#include "engine/Log.h"
#include "native/GrowingRawInput.h"
#include "native/SoxrRateEffect.h"

#include <sox.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace native {
namespace {

using engine::Log;

constexpr std::size_t kMaxArgumentLength = SOX_WRAPPER_MAX_ARGUMENT_LENGTH;
// Far beyond any real setting (cents, dB, milliseconds, Hz), and small enough that no effect can
// be talked into allocating or running for ever.
constexpr double kMaxArgumentMagnitude = 100000.0;

struct Range {
    double low = -kMaxArgumentMagnitude;
    double high = kMaxArgumentMagnitude;
};

// The effects content may name: each changes samples only (none reads or writes a file), takes
// numbers only, and has its arguments bounded. Ranges beyond the general bound cap the effects that
// change the length of the sound.
struct EffectRule {
    std::string_view name;
    std::size_t maxArguments;
    std::array<Range, 4> ranges{};
    bool commaTriples = false;  // each argument is "start,cents,end"
};

constexpr Range kAny{};
constexpr Range kFactor{0.25, 4.0};
constexpr Range kMilliseconds{0.0, 1000.0};

constexpr std::array<EffectRule, 17> kPermittedEffects = {{
    {"pitch", 4},
    {"bass", 4},
    {"treble", 4},
    {"overdrive", 4},
    {"echo", 4},
    {"gain", 4},
    {"reverb", 4},
    {"chorus", 4},  // libsox wants seven arguments here, more than a call carries: refused there, reported
    {"flanger", 4},
    {"phaser", 4},
    {"speed", 1, {kFactor, kAny, kAny, kAny}},
    {"tempo", 4, {kFactor, kMilliseconds, kMilliseconds, kMilliseconds}},
    {"vol", 1},
    {"highpass", 3},
    {"lowpass", 3},
    {"equalizer", 3},
    {"bend", 4, {}, true},
}};

const EffectRule* FindRule(std::string_view name) {
    for (const EffectRule& rule : kPermittedEffects) {
        if (rule.name == name) return &rule;
    }
    return nullptr;
}

struct ChainState {
    sox_format_t* in = nullptr;
    sox_format_t* out = nullptr;
    sox_effects_chain_t* chain = nullptr;
    sox_signalinfo_t inputSignal{};
    sox_signalinfo_t interm{};
    sox_signalinfo_t outSignal{};
    std::string outPath;
    std::vector<float>* memoryOut = nullptr; // instead of an output file
};

// Guards the library's reference count and the chain of the plain calls; a stream's own chain is
// set up under it too, and then runs and closes on its thread without it.
std::mutex g_mutex;
int g_initCount = 0;
ChainState g_state;

void Report(std::string_view what) {
    Log::Warning(std::string("soxwrapper: ") + std::string(what));
}

__attribute__((format(printf, 3, 0))) void ForwardMessage(unsigned level, const char* filename, const char* fmt,
                                                          va_list ap) {
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, fmt, ap);
    std::string text = std::string("soxwrapper: libsox ") + (filename != nullptr ? filename : "") + ": " + buffer;
    if (level <= 2) {
        Log::Warning(text);
    } else {
        Log::Debug(text);
    }
}

// A plain decimal number: optional sign, digits with at most one point, no exponent, no suffix;
// within the range.
bool IsPlainNumber(std::string_view text, Range range = kAny) {
    if (text.empty() || text.size() > kMaxArgumentLength) return false;
    std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    bool digit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digit) return false;
    const std::string_view unsigned_part = (text[0] == '+') ? text.substr(1) : text;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(unsigned_part.data(), unsigned_part.data() + unsigned_part.size(), value);
    return ec == std::errc() && end == unsigned_part.data() + unsigned_part.size() && std::isfinite(value) &&
           value >= range.low && value <= range.high;
}

// "start,cents,end", each a plain number.
bool IsNumberTriple(std::string_view text) {
    if (text.size() > 3 * kMaxArgumentLength + 2) return false;
    std::size_t parts = 0;
    for (;;) {
        const std::size_t comma = text.find(',');
        if (!IsPlainNumber(text.substr(0, comma))) return false;
        ++parts;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return parts == 3;
}

bool IsAllowedArgument(const EffectRule& rule, std::size_t index, std::string_view text) {
    if (rule.commaTriples) return IsNumberTriple(text);
    return IsPlainNumber(text, rule.ranges[index]);
}

// A level or shift of zero as the only argument leaves every sample as it is.
bool IsNeutral(std::string_view name, const std::vector<std::string>& args) {
    constexpr std::array<std::string_view, 5> kZeroIsNeutral = {"pitch", "bass", "treble", "overdrive", "gain"};
    if (args.size() != 1 || std::find(kZeroIsNeutral.begin(), kZeroIsNeutral.end(), name) == kZeroIsNeutral.end()) {
        return false;
    }
    const std::string_view text = args[0];
    const std::string_view digits = !text.empty() && text[0] == '-' ? text.substr(1) : text;
    double value = 1.0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return ec == std::errc() && end == digits.data() + digits.size() && value == 0.0;
}

bool IsRawPath(std::string_view path) {
    if (path.size() < 4) return false;
    std::string ext(path.substr(path.size() - 4));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".raw";
}

void RemoveFile(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// Closes whatever is open; with discardOutput the output file is removed as well.
int CloseChain(ChainState& state, bool discardOutput) {
    int result = SOX_WRAPPER_OK;
    const bool wasOpen = state.chain != nullptr || state.out != nullptr || state.in != nullptr;
    if (state.chain != nullptr) {
        sox_delete_effects_chain(state.chain);
        state.chain = nullptr;
    }
    if (state.out != nullptr) {
        if (sox_close(state.out) != SOX_SUCCESS) {
            Report("closing the output failed: " + state.outPath);
            result = SOX_WRAPPER_ERROR;
        }
        state.out = nullptr;
    }
    if (state.in != nullptr) {
        if (sox_close(state.in) != SOX_SUCCESS) {
            Report("closing the input failed");
            result = SOX_WRAPPER_ERROR;
        }
        state.in = nullptr;
    }
    if (discardOutput || result != SOX_WRAPPER_OK) {
        RemoveFile(state.outPath);
        if (state.memoryOut != nullptr && wasOpen) state.memoryOut->clear();
    }
    state.outPath.clear();
    return result;
}

// Hands a created and configured effect to the chain.
int AddCreated(ChainState& state, sox_effect_t* effect, const char* name, const sox_signalinfo_t& out) {
    const int added = sox_add_effect(state.chain, effect, &state.interm, &out);
    // A failed start leaves the private data with us; a successful add hands it to the chain.
    if (added != SOX_SUCCESS) std::free(effect->priv);
    std::free(effect);
    if (added != SOX_SUCCESS) {
        Report(std::string("adding the effect failed: ") + name);
        return SOX_WRAPPER_ERROR;
    }
    return SOX_WRAPPER_OK;
}

// Adds one effect through its handler. The effect structure is the caller's to free once added; libsox keeps
// its own copy in the chain.
int AddToChain(ChainState& state, const sox_effect_handler_t* handler, const char* name, std::vector<std::string> args,
               const sox_signalinfo_t& out) {
    if (handler == nullptr) {
        Report(std::string("libsox has no effect ") + name);
        return SOX_WRAPPER_ERROR;
    }
    sox_effect_t* effect = sox_create_effect(handler);
    if (effect == nullptr) {
        Report(std::string("creating the effect failed: ") + name);
        return SOX_WRAPPER_ERROR;
    }
    std::vector<char*> argv;
    argv.reserve(args.size());
    for (auto& a : args) argv.push_back(a.data());
    if (sox_effect_options(effect, static_cast<int>(argv.size()), argv.data()) != SOX_SUCCESS) {
        Report(std::string("libsox refused the arguments of ") + name);
        std::free(effect->priv);
        std::free(effect);
        return SOX_WRAPPER_ERROR;
    }
    return AddCreated(state, effect, name, out);
}

// "input" and "output" take the format pointer itself as their one argument.
int AddEndpoint(ChainState& state, const char* name, sox_format_t* format, const sox_signalinfo_t& out) {
    const sox_effect_handler_t* handler = sox_find_effect(name);
    sox_effect_t* effect = handler != nullptr ? sox_create_effect(handler) : nullptr;
    if (effect == nullptr) {
        Report(std::string("creating the effect failed: ") + name);
        return SOX_WRAPPER_ERROR;
    }
    char* argv[] = {reinterpret_cast<char*>(format)};
    if (sox_effect_options(effect, 1, argv) != SOX_SUCCESS) {
        std::free(effect->priv);
        std::free(effect);
        Report(std::string("setting up the effect failed: ") + name);
        return SOX_WRAPPER_ERROR;
    }
    return AddCreated(state, effect, name, out);
}

// g_mutex held.
int InitLocked() {
    if (g_initCount == 0) {
        sox_globals_t* globals = sox_get_globals();
        globals->verbosity = 2;
        globals->output_message_handler = &ForwardMessage;
        if (sox_init() != SOX_SUCCESS) {
            Report("libsox did not start");
            return SOX_WRAPPER_ERROR;
        }
    }
    ++g_initCount;
    return SOX_WRAPPER_OK;
}

// g_mutex held.
int QuitLocked() {
    if (--g_initCount == 0 && sox_quit() != SOX_SUCCESS) {
        Report("libsox did not shut down cleanly");
        return SOX_WRAPPER_ERROR;
    }
    return SOX_WRAPPER_OK;
}

bool BeginArgumentsValid(const char* in_path, const char* out_path, std::int32_t frequency, std::int32_t channels,
                         std::int32_t precision, std::int32_t dest_sample_rate) {
    if (in_path == nullptr || *in_path == '\0' || out_path == nullptr || *out_path == '\0') {
        Report("begin without input or output path");
        return false;
    }
    if (frequency < 1 || frequency > 768000 || channels < 1 || channels > 32 || (precision != 16 && precision != 32) ||
        dest_sample_rate < 8000 || dest_sample_rate > 192000) {
        Report("begin with rate " + std::to_string(frequency) + ", channels " + std::to_string(channels) +
               ", precision " + std::to_string(precision) + ", destination rate " + std::to_string(dest_sample_rate) +
               " refused");
        return false;
    }
    return true;
}

// The 16-bit WAV output and the chain between the input's and its encodings; the input signal is
// the chain's start. Closes what it opened when it fails.
int OpenOutputAndChain(ChainState& state, const char* out_path, const sox_signalinfo_t& input,
                       const sox_encodinginfo_t& inputEncoding, std::int32_t dest_sample_rate) {
    sox_signalinfo_t outSignal{};
    outSignal.rate = dest_sample_rate;
    outSignal.channels = input.channels;
    outSignal.precision = 16;
    // sox_init_encodinginfo leaves opposite_endian as it finds it: a stray value would make a
    // big-endian "RIFX" file.
    sox_encodinginfo_t outEncoding{};
    sox_init_encodinginfo(&outEncoding);
    outEncoding.encoding = SOX_ENCODING_SIGN2;
    outEncoding.bits_per_sample = 16;
    outEncoding.opposite_endian = sox_false;
    state.outPath = out_path;
    state.out = sox_open_write(out_path, &outSignal, &outEncoding, "wav", nullptr, nullptr);
    if (state.out == nullptr) {
        Report(std::string("cannot write ") + out_path);
        CloseChain(state, true);
        return SOX_WRAPPER_ERROR;
    }
    state.chain = sox_create_effects_chain(&inputEncoding, &state.out->encoding);
    if (state.chain == nullptr) {
        Report("cannot create the effects chain");
        CloseChain(state, true);
        return SOX_WRAPPER_ERROR;
    }
    state.inputSignal = input;
    state.interm = input;
    state.outSignal = state.out->signal;
    return SOX_WRAPPER_OK;
}

// The end of a chain kept in memory: each sample as the WAV writer stores it in 16 bits, read back.
struct MemoryOutputPriv {
    std::vector<float>* samples;
};

constexpr float kInt16Rescale = 32767.0f;

int MemoryOutputFlow(sox_effect_t* effp, const sox_sample_t* ibuf, sox_sample_t* /*obuf*/, size_t* isamp,
                     size_t* osamp) {
    auto& out = *static_cast<MemoryOutputPriv*>(effp->priv)->samples;
    SOX_SAMPLE_LOCALS;
    const std::size_t at = out.size();
    if (out.capacity() < at + *isamp) out.reserve(std::max<std::size_t>(2 * out.capacity(), 1 << 18));
    out.resize(at + *isamp);
    for (std::size_t i = 0; i < *isamp; ++i) {
        out[at + i] = static_cast<float>(SOX_SAMPLE_TO_SIGNED_16BIT(ibuf[i], effp->clips)) / kInt16Rescale;
    }
    *osamp = 0;
    return SOX_SUCCESS;
}

const sox_effect_handler_t* MemoryOutputEffect() {
    static const sox_effect_handler_t handler = {
        "output", nullptr, SOX_EFF_MCHAN | SOX_EFF_MODIFY | SOX_EFF_PREC, nullptr, nullptr, MemoryOutputFlow,
        nullptr, nullptr, nullptr, sizeof(MemoryOutputPriv),
    };
    return &handler;
}

// The chain of a stream kept in memory: 32-bit floats in, 16-bit samples out.
int OpenMemoryChain(ChainState& state, const sox_signalinfo_t& input, const sox_encodinginfo_t& inputEncoding,
                    std::int32_t dest_sample_rate, std::vector<float>* output) {
    sox_encodinginfo_t outEncoding{};
    sox_init_encodinginfo(&outEncoding);
    outEncoding.encoding = SOX_ENCODING_SIGN2;
    outEncoding.bits_per_sample = 16;
    outEncoding.opposite_endian = sox_false;
    state.chain = sox_create_effects_chain(&inputEncoding, &outEncoding);
    if (state.chain == nullptr) {
        Report("cannot create the effects chain");
        return SOX_WRAPPER_ERROR;
    }
    state.memoryOut = output;
    output->clear();
    state.inputSignal = input;
    state.interm = input;
    state.outSignal = sox_signalinfo_t{};
    state.outSignal.rate = dest_sample_rate;
    state.outSignal.channels = input.channels;
    state.outSignal.precision = 16;
    state.outSignal.length = SOX_UNKNOWN_LEN;
    return SOX_WRAPPER_OK;
}

// Checks a content-given effect and adds it unless it leaves every sample as it is.
int AddCheckedEffect(ChainState& state, const char* effect, const char* arg1, const char* arg2, const char* arg3,
                     const char* arg4) {
    const std::string name = effect != nullptr ? effect : "";
    const EffectRule* rule = FindRule(name);
    if (rule == nullptr) {
        Report("effect refused: \"" + name + "\"");
        return SOX_WRAPPER_REFUSED;
    }
    std::vector<std::string> args;
    for (const char* a : {arg1, arg2, arg3, arg4}) {
        if (a == nullptr) break;
        if (args.size() >= rule->maxArguments || !IsAllowedArgument(*rule, args.size(), a)) {
            Report("argument of " + name + " refused: \"" + std::string(a).substr(0, 80) + "\"");
            return SOX_WRAPPER_REFUSED;
        }
        args.emplace_back(a[0] == '+' ? a + 1 : a);
    }
    if (args.empty()) {
        Report("effect " + name + " without arguments refused");
        return SOX_WRAPPER_REFUSED;
    }
    // libsox passes these through untouched, yet setting them up costs a good part of a short
    // line's chain; every voice effect carries them at zero.
    if (IsNeutral(name, args)) return SOX_WRAPPER_OK;
    return AddToChain(state, sox_find_effect(name.c_str()), name.c_str(), std::move(args), state.inputSignal);
}

// The rate change to the output's rate and the output itself end every chain.
int AddRateAndOutput(ChainState& state) {
    const sox_signalinfo_t outSignal = state.outSignal;
    if (AddToChain(state, SoxrRateEffect(), "rate", {}, outSignal) != SOX_WRAPPER_OK) return SOX_WRAPPER_ERROR;
    if (state.memoryOut != nullptr) {
        sox_effect_t* effect = sox_create_effect(MemoryOutputEffect());
        if (effect == nullptr) {
            Report("creating the effect failed: output");
            return SOX_WRAPPER_ERROR;
        }
        static_cast<MemoryOutputPriv*>(effect->priv)->samples = state.memoryOut;
        return AddCreated(state, effect, "output", outSignal);
    }
    return AddEndpoint(state, "output", state.out, outSignal);
}

// Runs the complete chain and closes it; the output stays only when all went well.
int FlowAndClose(ChainState& state) {
    const int flowed = sox_flow_effects(state.chain, nullptr, nullptr);
    const sox_uint64_t clips = sox_effects_clips(state.chain);
    if (clips > 0) {
        Report(std::to_string(clips) + " samples clipped in " + (state.memoryOut != nullptr ? "a line" : state.outPath));
    }
    if (flowed != SOX_SUCCESS) {
        Report("running the chain failed for " + state.outPath);
        CloseChain(state, true);
        return SOX_WRAPPER_ERROR;
    }
    return CloseChain(state, false);
}

} // namespace
} // namespace native

using namespace native;

// A chain over a file that is still being written, running on a thread of its own.
struct sox_wrapper_stream {
    ChainState state;
    std::string outPath;
    std::unique_ptr<GrowingRawInput> input;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::atomic<bool> finishing{false}; // set with finished, for a waiter that spins first
    int result = SOX_WRAPPER_ERROR;
};

namespace native {
namespace {

// Far beyond the chain of the longest line once its input is complete.
constexpr std::chrono::seconds kStreamEndLimit{60};
// What is left of a chain once its input is complete takes a fraction of a millisecond: the end
// waits for it awake, as a sleeping caller would first have to be woken, which can take longer
// than the rest of the chain on a busy machine.
constexpr std::chrono::microseconds kStreamEndSpin{2000};

// The stream's thread: the whole chain, then both files closed. Output that did not come from the
// complete input is removed.
void RunStream(sox_wrapper_stream* stream) {
    int result = FlowAndClose(stream->state);
    // The clip made of it keeps it exactly as long: shrinking is done here, off the caller's way.
    if (stream->state.memoryOut != nullptr) stream->state.memoryOut->shrink_to_fit();
    if (result == SOX_WRAPPER_OK && (stream->input->Broken() || stream->input->Cancelled())) {
        RemoveFile(stream->outPath);
        if (stream->state.memoryOut != nullptr) stream->state.memoryOut->clear();
        result = SOX_WRAPPER_ERROR;
    }
    std::lock_guard lock(stream->mutex);
    stream->result = result;
    stream->finished = true;
    stream->finishing.store(true, std::memory_order_release);
    stream->done.notify_all();
}

// Ends the stream's thread (letting it finish the complete input when keepOutput is set, else
// cancelling it), closes what is still open, frees the stream and its hold on the library.
// Without keepOutput, or when the chain did not run to the end, no output stays.
int EndStream(sox_wrapper_stream* stream, bool keepOutput) {
    int result = SOX_WRAPPER_ERROR;
    if (stream->worker.joinable()) {
        if (keepOutput) {
            stream->input->Complete();
            const auto spinUntil = std::chrono::steady_clock::now() + kStreamEndSpin;
            while (!stream->finishing.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < spinUntil) {
            }
            std::unique_lock lock(stream->mutex);
            if (!stream->done.wait_for(lock, kStreamEndLimit, [stream] { return stream->finished; })) {
                Report("the stream did not end in time: " + stream->outPath);
                keepOutput = false;
            }
        }
        if (!keepOutput) stream->input->Cancel();
        stream->worker.join();
        result = stream->result;
    }
    std::lock_guard lock(g_mutex);
    CloseChain(stream->state, true); // only what never ran is still open
    if (!keepOutput || result != SOX_WRAPPER_OK) {
        RemoveFile(stream->outPath);
        if (stream->state.memoryOut != nullptr) stream->state.memoryOut->clear();
    }
    stream->input.reset();
    QuitLocked();
    delete stream;
    return keepOutput ? result : SOX_WRAPPER_OK;
}

} // namespace
} // namespace native

extern "C" int sox_wrapper_init(void) {
    std::lock_guard lock(g_mutex);
    return InitLocked();
}

extern "C" int sox_wrapper_begin_effects_chain(const char* in_path, const char* out_path, std::int32_t frequency,
                                               std::int32_t channels, std::int32_t precision,
                                               std::int32_t dest_sample_rate) {
    std::lock_guard lock(g_mutex);
    if (g_initCount == 0) {
        Report("begin before init");
        return SOX_WRAPPER_STATE;
    }
    if (g_state.chain != nullptr) {
        Report("begin while a chain is open");
        return SOX_WRAPPER_STATE;
    }
    if (!BeginArgumentsValid(in_path, out_path, frequency, channels, precision, dest_sample_rate)) {
        return SOX_WRAPPER_INVALID;
    }

    if (IsRawPath(in_path)) {
        sox_signalinfo_t signal{};
        signal.rate = frequency;
        signal.channels = static_cast<unsigned>(channels);
        signal.precision = static_cast<unsigned>(precision);
        sox_encodinginfo_t encoding{};
        sox_init_encodinginfo(&encoding);
        encoding.encoding = precision == 32 ? SOX_ENCODING_FLOAT : SOX_ENCODING_SIGN2;
        encoding.bits_per_sample = static_cast<unsigned>(precision);
        // Raw samples are little-endian; libsox reads raw files in the machine's order by default.
        encoding.opposite_endian = std::endian::native == std::endian::little ? sox_false : sox_true;
        g_state.in = sox_open_read(in_path, &signal, &encoding, "raw");
    } else {
        g_state.in = sox_open_read(in_path, nullptr, nullptr, nullptr);
    }
    if (g_state.in == nullptr) {
        Report(std::string("cannot read ") + in_path);
        return SOX_WRAPPER_ERROR;
    }
    if (OpenOutputAndChain(g_state, out_path, g_state.in->signal, g_state.in->encoding, dest_sample_rate) !=
        SOX_WRAPPER_OK) {
        return SOX_WRAPPER_ERROR;
    }
    if (AddEndpoint(g_state, "input", g_state.in, g_state.inputSignal) != SOX_WRAPPER_OK) {
        CloseChain(g_state, true);
        return SOX_WRAPPER_ERROR;
    }
    return SOX_WRAPPER_OK;
}

extern "C" int sox_wrapper_add_effect(const char* effect, const char* arg1, const char* arg2, const char* arg3,
                                      const char* arg4) {
    std::lock_guard lock(g_mutex);
    if (g_state.chain == nullptr) {
        Report("add_effect without an open chain");
        return SOX_WRAPPER_STATE;
    }
    return AddCheckedEffect(g_state, effect, arg1, arg2, arg3, arg4);
}

extern "C" int sox_wrapper_end_effects_chain(void) {
    std::lock_guard lock(g_mutex);
    if (g_state.chain == nullptr) {
        Report("end without an open chain");
        return SOX_WRAPPER_STATE;
    }
    if (AddRateAndOutput(g_state) != SOX_WRAPPER_OK) {
        CloseChain(g_state, true);
        return SOX_WRAPPER_ERROR;
    }
    return FlowAndClose(g_state);
}

extern "C" int sox_wrapper_quit(void) {
    std::lock_guard lock(g_mutex);
    if (g_initCount == 0) {
        Report("quit before init");
        return SOX_WRAPPER_STATE;
    }
    int result = SOX_WRAPPER_OK;
    if (g_state.chain != nullptr || g_state.in != nullptr || g_state.out != nullptr) {
        Report("quit with an unfinished chain; its output is dropped");
        CloseChain(g_state, true);
        result = SOX_WRAPPER_STATE;
    }
    if (const int quit = QuitLocked(); quit != SOX_WRAPPER_OK) result = quit;
    return result;
}

// The signal and encoding of the 32-bit float samples a stream is fed.
static void FloatStreamInput(std::int32_t frequency, std::int32_t channels, sox_signalinfo_t& signal,
                             sox_encodinginfo_t& encoding) {
    signal = sox_signalinfo_t{};
    signal.rate = frequency;
    signal.channels = static_cast<unsigned>(channels);
    signal.precision = 32;
    signal.length = SOX_UNKNOWN_LEN;
    encoding = sox_encodinginfo_t{};
    sox_init_encodinginfo(&encoding);
    encoding.encoding = SOX_ENCODING_FLOAT;
    encoding.bits_per_sample = 32;
    encoding.opposite_endian = sox_false;
}

// The stream's growing input put first in its opened chain and the chain started; the stream is
// handed out only then, and a chain that cannot start is closed.
static int StartStream(std::unique_ptr<sox_wrapper_stream> made, sox_wrapper_stream** stream) {
    sox_effect_t* effect = sox_create_effect(GrowingRawInput::Effect());
    if (effect == nullptr) {
        CloseChain(made->state, true);
        return SOX_WRAPPER_ERROR;
    }
    GrowingRawInput::Bind(effect, made->input.get());
    if (AddCreated(made->state, effect, "input", made->state.inputSignal) != SOX_WRAPPER_OK) {
        CloseChain(made->state, true);
        return SOX_WRAPPER_ERROR;
    }
    if (const int rc = InitLocked(); rc != SOX_WRAPPER_OK) {
        CloseChain(made->state, true);
        return rc;
    }
    *stream = made.release();
    return SOX_WRAPPER_OK;
}

extern "C" int sox_wrapper_stream_begin(sox_wrapper_stream** stream, const char* in_path, const char* out_path,
                                        std::int32_t frequency, std::int32_t channels, std::int32_t precision,
                                        std::int32_t dest_sample_rate) {
    if (stream == nullptr) return SOX_WRAPPER_INVALID;
    *stream = nullptr;
    std::lock_guard lock(g_mutex);
    if (g_initCount == 0) {
        Report("stream begin before init");
        return SOX_WRAPPER_STATE;
    }
    if (!BeginArgumentsValid(in_path, out_path, frequency, channels, precision, dest_sample_rate)) {
        return SOX_WRAPPER_INVALID;
    }
    if (precision != 32 || !IsRawPath(in_path)) {
        Report(std::string("a stream reads raw 32-bit floats only: ") + in_path);
        return SOX_WRAPPER_INVALID;
    }
    const int fd = ::open(in_path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Report(std::string("cannot read ") + in_path);
        return SOX_WRAPPER_ERROR;
    }
    auto made = std::make_unique<sox_wrapper_stream>();
    made->input = std::make_unique<GrowingRawInput>(fd);
    made->outPath = out_path;
    sox_signalinfo_t signal{};
    sox_encodinginfo_t encoding{};
    FloatStreamInput(frequency, channels, signal, encoding);
    if (OpenOutputAndChain(made->state, out_path, signal, encoding, dest_sample_rate) != SOX_WRAPPER_OK) {
        return SOX_WRAPPER_ERROR;
    }
    return StartStream(std::move(made), stream);
}

extern "C" int sox_wrapper_stream_begin_samples(sox_wrapper_stream** stream, std::int32_t frequency,
                                                std::int32_t channels, std::int32_t dest_sample_rate,
                                                std::vector<float>* output) {
    if (stream == nullptr) return SOX_WRAPPER_INVALID;
    *stream = nullptr;
    if (output == nullptr) return SOX_WRAPPER_INVALID;
    std::lock_guard lock(g_mutex);
    if (g_initCount == 0) {
        Report("stream begin before init");
        return SOX_WRAPPER_STATE;
    }
    // The paths only pass the common check: nothing is read or written.
    if (!BeginArgumentsValid("memory", "memory", frequency, channels, 32, dest_sample_rate)) return SOX_WRAPPER_INVALID;
    auto made = std::make_unique<sox_wrapper_stream>();
    made->input = std::make_unique<GrowingRawInput>();
    sox_signalinfo_t signal{};
    sox_encodinginfo_t encoding{};
    FloatStreamInput(frequency, channels, signal, encoding);
    if (OpenMemoryChain(made->state, signal, encoding, dest_sample_rate, output) != SOX_WRAPPER_OK) {
        return SOX_WRAPPER_ERROR;
    }
    return StartStream(std::move(made), stream);
}

extern "C" int sox_wrapper_stream_write(sox_wrapper_stream* stream, const float* samples, std::size_t count) {
    if (stream == nullptr || (samples == nullptr && count > 0)) return SOX_WRAPPER_INVALID;
    if (stream->state.memoryOut == nullptr) {
        Report("write on a stream that follows a file");
        return SOX_WRAPPER_STATE;
    }
    stream->input->Append(samples, count);
    return SOX_WRAPPER_OK;
}

extern "C" int sox_wrapper_stream_complete(sox_wrapper_stream* stream) {
    if (stream == nullptr) return SOX_WRAPPER_INVALID;
    stream->input->Complete();
    return SOX_WRAPPER_OK;
}

extern "C" int sox_wrapper_stream_add_effect(sox_wrapper_stream* stream, const char* effect, const char* arg1,
                                             const char* arg2, const char* arg3, const char* arg4) {
    if (stream == nullptr) return SOX_WRAPPER_INVALID;
    std::lock_guard lock(g_mutex);
    if (stream->state.chain == nullptr || stream->worker.joinable()) {
        Report("stream add_effect on a running or closed stream");
        return SOX_WRAPPER_STATE;
    }
    return AddCheckedEffect(stream->state, effect, arg1, arg2, arg3, arg4);
}

extern "C" int sox_wrapper_stream_run(sox_wrapper_stream* stream) {
    if (stream == nullptr) return SOX_WRAPPER_INVALID;
    std::lock_guard lock(g_mutex);
    if (stream->state.chain == nullptr || stream->worker.joinable()) {
        Report("stream run on a running or closed stream");
        return SOX_WRAPPER_STATE;
    }
    if (AddRateAndOutput(stream->state) != SOX_WRAPPER_OK) {
        CloseChain(stream->state, true);
        return SOX_WRAPPER_ERROR;
    }
    try {
        stream->worker = std::thread(RunStream, stream);
    } catch (const std::system_error&) {
        Report("cannot start the stream's thread");
        CloseChain(stream->state, true);
        return SOX_WRAPPER_ERROR;
    }
    return SOX_WRAPPER_OK;
}

extern "C" int sox_wrapper_stream_end(sox_wrapper_stream* stream) {
    if (stream == nullptr) return SOX_WRAPPER_INVALID;
    if (!stream->worker.joinable()) {
        Report("stream end without a run");
        EndStream(stream, false);
        return SOX_WRAPPER_STATE;
    }
    return EndStream(stream, true);
}

extern "C" void sox_wrapper_stream_cancel(sox_wrapper_stream* stream) {
    if (stream != nullptr) EndStream(stream, false);
}
