#include "native/SoxWrapper.h"

#include "engine/Log.h"
#include "native/SoxrRateEffect.h"

#include <sox.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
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
    int initCount = 0;
    sox_format_t* in = nullptr;
    sox_format_t* out = nullptr;
    sox_effects_chain_t* chain = nullptr;
    sox_signalinfo_t inputSignal{};
    sox_signalinfo_t interm{};
    std::string outPath;
};

std::mutex g_mutex;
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
int CloseChain(bool discardOutput) {
    int result = SOX_WRAPPER_OK;
    if (g_state.chain != nullptr) {
        sox_delete_effects_chain(g_state.chain);
        g_state.chain = nullptr;
    }
    if (g_state.out != nullptr) {
        if (sox_close(g_state.out) != SOX_SUCCESS) {
            Report("closing the output failed: " + g_state.outPath);
            result = SOX_WRAPPER_ERROR;
        }
        g_state.out = nullptr;
    }
    if (g_state.in != nullptr) {
        if (sox_close(g_state.in) != SOX_SUCCESS) {
            Report("closing the input failed");
            result = SOX_WRAPPER_ERROR;
        }
        g_state.in = nullptr;
    }
    if (discardOutput || result != SOX_WRAPPER_OK) RemoveFile(g_state.outPath);
    g_state.outPath.clear();
    return result;
}

// Adds one effect through its handler. The effect structure is the caller's to free once added; libsox keeps
// its own copy in the chain.
int AddToChain(const sox_effect_handler_t* handler, const char* name, std::vector<std::string> args,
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
    const int added = sox_add_effect(g_state.chain, effect, &g_state.interm, &out);
    // A failed start leaves the private data with us; a successful add hands it to the chain.
    if (added != SOX_SUCCESS) std::free(effect->priv);
    std::free(effect);
    if (added != SOX_SUCCESS) {
        Report(std::string("adding the effect failed: ") + name);
        return SOX_WRAPPER_ERROR;
    }
    return SOX_WRAPPER_OK;
}

// "input" and "output" take the format pointer itself as their one argument.
int AddEndpoint(const char* name, sox_format_t* format, const sox_signalinfo_t& out) {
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
    const int added = sox_add_effect(g_state.chain, effect, &g_state.interm, &out);
    // A failed start leaves the private data with us; a successful add hands it to the chain.
    if (added != SOX_SUCCESS) std::free(effect->priv);
    std::free(effect);
    if (added != SOX_SUCCESS) {
        Report(std::string("adding the effect failed: ") + name);
        return SOX_WRAPPER_ERROR;
    }
    return SOX_WRAPPER_OK;
}

} // namespace
} // namespace native

using namespace native;

extern "C" int sox_wrapper_init(void) {
    std::lock_guard lock(g_mutex);
    if (g_state.initCount == 0) {
        sox_globals_t* globals = sox_get_globals();
        globals->verbosity = 2;
        globals->output_message_handler = &ForwardMessage;
        if (sox_init() != SOX_SUCCESS) {
            Report("libsox did not start");
            return SOX_WRAPPER_ERROR;
        }
    }
    ++g_state.initCount;
    return SOX_WRAPPER_OK;
}

extern "C" int sox_wrapper_begin_effects_chain(const char* in_path, const char* out_path, std::int32_t frequency,
                                               std::int32_t channels, std::int32_t precision,
                                               std::int32_t dest_sample_rate) {
    std::lock_guard lock(g_mutex);
    if (g_state.initCount == 0) {
        Report("begin before init");
        return SOX_WRAPPER_STATE;
    }
    if (g_state.chain != nullptr) {
        Report("begin while a chain is open");
        return SOX_WRAPPER_STATE;
    }
    if (in_path == nullptr || *in_path == '\0' || out_path == nullptr || *out_path == '\0') {
        Report("begin without input or output path");
        return SOX_WRAPPER_INVALID;
    }
    if (frequency < 1 || frequency > 768000 || channels < 1 || channels > 32 || (precision != 16 && precision != 32) ||
        dest_sample_rate < 8000 || dest_sample_rate > 192000) {
        Report("begin with rate " + std::to_string(frequency) + ", channels " + std::to_string(channels) +
               ", precision " + std::to_string(precision) + ", destination rate " + std::to_string(dest_sample_rate) +
               " refused");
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

    sox_signalinfo_t outSignal{};
    outSignal.rate = dest_sample_rate;
    outSignal.channels = g_state.in->signal.channels;
    outSignal.precision = 16;
    // sox_init_encodinginfo leaves opposite_endian as it finds it: a stray value would make a
    // big-endian "RIFX" file.
    sox_encodinginfo_t outEncoding{};
    sox_init_encodinginfo(&outEncoding);
    outEncoding.encoding = SOX_ENCODING_SIGN2;
    outEncoding.bits_per_sample = 16;
    outEncoding.opposite_endian = sox_false;
    g_state.outPath = out_path;
    g_state.out = sox_open_write(out_path, &outSignal, &outEncoding, "wav", nullptr, nullptr);
    if (g_state.out == nullptr) {
        Report(std::string("cannot write ") + out_path);
        CloseChain(true);
        return SOX_WRAPPER_ERROR;
    }

    g_state.chain = sox_create_effects_chain(&g_state.in->encoding, &g_state.out->encoding);
    if (g_state.chain == nullptr) {
        Report("cannot create the effects chain");
        CloseChain(true);
        return SOX_WRAPPER_ERROR;
    }
    g_state.inputSignal = g_state.in->signal;
    g_state.interm = g_state.in->signal;
    if (AddEndpoint("input", g_state.in, g_state.inputSignal) != SOX_WRAPPER_OK) {
        CloseChain(true);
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
    return AddToChain(sox_find_effect(name.c_str()), name.c_str(), std::move(args), g_state.inputSignal);
}

extern "C" int sox_wrapper_end_effects_chain(void) {
    std::lock_guard lock(g_mutex);
    if (g_state.chain == nullptr) {
        Report("end without an open chain");
        return SOX_WRAPPER_STATE;
    }
    const sox_signalinfo_t outSignal = g_state.out->signal;
    if (AddToChain(SoxrRateEffect(), "rate", {}, outSignal) != SOX_WRAPPER_OK ||
        AddEndpoint("output", g_state.out, outSignal) != SOX_WRAPPER_OK) {
        CloseChain(true);
        return SOX_WRAPPER_ERROR;
    }
    const int flowed = sox_flow_effects(g_state.chain, nullptr, nullptr);
    const sox_uint64_t clips = sox_effects_clips(g_state.chain);
    if (clips > 0) Report(std::to_string(clips) + " samples clipped in " + g_state.outPath);
    if (flowed != SOX_SUCCESS) {
        Report("running the chain failed for " + g_state.outPath);
        CloseChain(true);
        return SOX_WRAPPER_ERROR;
    }
    return CloseChain(false);
}

extern "C" int sox_wrapper_quit(void) {
    std::lock_guard lock(g_mutex);
    if (g_state.initCount == 0) {
        Report("quit before init");
        return SOX_WRAPPER_STATE;
    }
    int result = SOX_WRAPPER_OK;
    if (g_state.chain != nullptr || g_state.in != nullptr || g_state.out != nullptr) {
        Report("quit with an unfinished chain; its output is dropped");
        CloseChain(true);
        result = SOX_WRAPPER_STATE;
    }
    if (--g_state.initCount == 0 && sox_quit() != SOX_SUCCESS) {
        Report("libsox did not shut down cleanly");
        result = SOX_WRAPPER_ERROR;
    }
    return result;
}
