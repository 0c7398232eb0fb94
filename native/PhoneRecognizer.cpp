/*
 * Pulls sound through a libsox effects chain into a pocketsphinx decoder and hands the phones it
 * finds to a callback. Decode builds the chain and runs it until the input ends: InputDrain pulls
 * samples, a rate effect converts them where needed, and OutputFlow feeds the decoder. Both own
 * effects reach one Context on Decode's stack, which also holds the edge up to which phones are
 * reported. Live phones go out from inside the running chain, the rest after the utterance has
 * ended.
 */
#include "native/PhoneRecognizer.h"

#include "native/RecognizerPhoneTable.h"
#include "native/SoxWrapper.h"

#include <pocketsphinx.h>
#include <sox.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace native {
namespace {

constexpr int kRate = 16000;
constexpr int kFramesPerSecond = 100;
// A live decoder is asked for its phones at most every 0.1 s of input.
constexpr int kLiveCheckFrames = 10;

struct Context {
    ps_decoder_t* ps = nullptr;
    const PhoneRecognizer::Pull* pull = nullptr;
    const PhoneRecognizer::Sink* sink = nullptr;
    bool live = false;
    int reportedFrame = 0;   // phones before this frame are reported
    // Counted at 16 kHz, after the rate effect, and kept as a total so that rounding to frames
    // does not build up from block to block.
    long samplesDecoded = 0;
    int lastCheckFrame = 0;
    bool decodeFailed = false;
    std::vector<std::int16_t> block;
    std::vector<std::int16_t> out;
};

// Reports the phones that end at or before uptoFrame and were not reported yet. A phone the
// decoder has moved across the reported edge is reported from the edge.
void ReportUpTo(Context& c, int uptoFrame) {
    // Each call walks the decoder's current result from its beginning; reportedFrame is what keeps
    // a phone from going out twice.
    for (ps_seg_t* seg = ps_seg_iter(c.ps); seg != nullptr; seg = ps_seg_next(seg)) {
        int sf = 0, ef = 0;
        ps_seg_frames(seg, &sf, &ef);
        // The decoder's end frame is inclusive: frames 20 to 29 become 0.20 s to 0.30 s.
        const int endFrame = ef + 1;
        if (endFrame > uptoFrame) {
            // ps_seg_next frees the iterator only on running off the end, so leaving early has to
            // free it.
            ps_seg_free(seg);
            break;
        }
        if (endFrame <= c.reportedFrame) continue;
        const char* word = ps_seg_word(seg);
        PhoneRecognizer::Phone phone;
        phone.start = static_cast<float>(std::max(sf, c.reportedFrame)) / kFramesPerSecond;
        phone.end = static_cast<float>(endFrame) / kFramesPerSecond;
        phone.symbol = std::string(RecognizerPhoneTable::ToAlias(word != nullptr ? word : ""));
        c.reportedFrame = endFrame;
        (*c.sink)(phone);
    }
}

Context*& ContextOf(sox_effect_t* effp) { return *static_cast<Context**>(effp->priv); }

int InputDrain(sox_effect_t* effp, sox_sample_t* obuf, size_t* osamp) {
    Context& c = *ContextOf(effp);
    c.block.resize(*osamp);
    // The min keeps a pull that answers more than it was asked for from running past obuf.
    const std::size_t n = std::min((*c.pull)(c.block.data(), c.block.size()), *osamp);
    for (std::size_t i = 0; i < n; ++i) obuf[i] = static_cast<sox_sample_t>(c.block[i]) * 65536;
    *osamp = n;
    // An end here ends the chain's input; libsox then drains the rate effect, so its held-back
    // samples still reach OutputFlow.
    return n == 0 ? SOX_EOF : SOX_SUCCESS;
}

int OutputFlow(sox_effect_t* effp, sox_sample_t const* ibuf, sox_sample_t* /*obuf*/, size_t* isamp, size_t* osamp) {
    Context& c = *ContextOf(effp);
    *osamp = 0;
    c.out.resize(*isamp);
    for (std::size_t i = 0; i < *isamp; ++i) {
        // Rounds to the nearest 16-bit value: 98304, which is 1.5 steps, gives 2. The largest
        // input rounds up to 32768, hence the clamp, and adding in 32 bits would overflow.
        const std::int64_t v = (static_cast<std::int64_t>(ibuf[i]) + 32768) >> 16;
        c.out[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
    }
    if (!c.out.empty() && ps_process_raw(c.ps, c.out.data(), c.out.size(), FALSE, FALSE) < 0) {
        // Stops the flow; Decode tells this from a normal end by the flag.
        c.decodeFailed = true;
        return SOX_EOF;
    }
    c.samplesDecoded += static_cast<long>(c.out.size());
    const int frame = static_cast<int>(c.samplesDecoded * kFramesPerSecond / kRate);
    if (c.live && frame - c.lastCheckFrame >= kLiveCheckFrames) {
        c.lastCheckFrame = frame;
        // At frame 45 this reports phones ending by frame 15; in the first 0.3 s the limit is not
        // above zero, so nothing goes out.
        ReportUpTo(c, frame - static_cast<int>(PhoneRecognizer::LiveHorizon * kFramesPerSecond));
    }
    return SOX_SUCCESS;
}

const sox_effect_handler_t* InputHandler() {
    static const sox_effect_handler_t handler = {
        "qv_input", nullptr, SOX_EFF_MCHAN, nullptr, nullptr, nullptr, InputDrain, nullptr, nullptr, sizeof(Context*)};
    return &handler;
}
const sox_effect_handler_t* OutputHandler() {
    static const sox_effect_handler_t handler = {
        "qv_output", nullptr, SOX_EFF_MCHAN, nullptr, nullptr, OutputFlow, nullptr, nullptr, nullptr, sizeof(Context*)};
    return &handler;
}

struct DecoderDeleter {
    void operator()(ps_decoder_t* ps) const { ps_free(ps); }
};
struct ChainDeleter {
    void operator()(sox_effects_chain_t* chain) const { sox_delete_effects_chain(chain); }
};

bool AddEffect(sox_effects_chain_t* chain, sox_effect_t* effect, sox_signalinfo_t* in, const sox_signalinfo_t* out) {
    // libsox rewrites in to the signal the effect puts out, so the next effect added with it sees
    // the new rate.
    const bool ok = sox_add_effect(chain, effect, in, out) == SOX_SUCCESS;
    std::free(effect);  // the chain keeps its own copy
    return ok;
}

bool AddOwnEffect(sox_effects_chain_t* chain, const sox_effect_handler_t* handler, Context* c, sox_signalinfo_t* signal) {
    sox_effect_t* effect = sox_create_effect(handler);
    if (effect == nullptr) return false;
    ContextOf(effect) = c;
    return AddEffect(chain, effect, signal, signal);
}

} // namespace

std::string PhoneRecognizer::ModelFolder() {
    if (const char* folder = std::getenv("QV_PHONE_MODEL"); folder != nullptr && *folder != '\0') return folder;
    return "/usr/share/pocketsphinx/model/en-us";
}

bool PhoneRecognizer::Decode(int inputRate, const Pull& pull, bool live, const Sink& sink, std::string& error) {
    if (inputRate < 1000 || inputRate > 384000) {
        error = "input rate out of range";
        return false;
    }
    const std::filesystem::path folder = ModelFolder();
    const std::string hmm = (folder / "en-us").string();
    const std::string phoneLm = (folder / "en-us-phone.lm.bin").string();
    std::error_code ec;
    // Checked up front because the decoder's log is thrown away below and would not tell what is
    // missing.
    if (!std::filesystem::is_directory(hmm, ec) || !std::filesystem::exists(phoneLm, ec)) {
        error = "no phone model in " + folder.string() + " (install pocketsphinx-en-us)";
        return false;
    }
    // Context-independent phones decode many times faster than real time, so live phones keep up
    // on a busy machine; lip shapes need no finer phones. The decoder's own silence removal would
    // drop frames and shift every time after them, so it is off.
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-allphone", phoneLm.c_str(),
                                   "-allphone_ci", "yes", "-remove_silence", "no", "-backtrace", "no", "-beam", "1e-20",
                                   "-pbeam", "1e-20", "-lw", "2.0", "-logfn", "/dev/null", nullptr);
    if (config == nullptr) {
        error = "the phone decoder refused its configuration";
        return false;
    }
    std::unique_ptr<ps_decoder_t, DecoderDeleter> ps(ps_init(config));
    // ps_init holds its own reference to the configuration, so this one is dropped whether or not
    // it succeeded.
    cmd_ln_free_r(config);
    if (!ps) {
        error = "the phone model could not be loaded from " + folder.string();
        return false;
    }

    // libsox is shared with the voice effects; its start and shutdown are counted there.
    if (sox_wrapper_init() != SOX_WRAPPER_OK) {
        error = "libsox did not start";
        return false;
    }
    // Declared before the chain and so destroyed after it: the effects are deleted while libsox is
    // still up.
    struct SoxRelease {
        ~SoxRelease() { sox_wrapper_quit(); }
    } release;

    Context c;
    c.ps = ps.get();
    c.pull = &pull;
    c.sink = &sink;
    c.live = live;

    sox_encodinginfo_t encoding{};
    encoding.encoding = SOX_ENCODING_SIGN2;
    encoding.bits_per_sample = 16;
    std::unique_ptr<sox_effects_chain_t, ChainDeleter> chain(sox_create_effects_chain(&encoding, &encoding));
    sox_signalinfo_t signal{static_cast<sox_rate_t>(inputRate), 1, 16, SOX_UNKNOWN_LEN, nullptr};
    const sox_signalinfo_t target{kRate, 1, 16, SOX_UNKNOWN_LEN, nullptr};
    bool built = chain && AddOwnEffect(chain.get(), InputHandler(), &c, &signal);
    if (built && inputRate != kRate) {
        sox_effect_t* rate = sox_create_effect(sox_find_effect("rate"));
        built = rate != nullptr && sox_effect_options(rate, 0, nullptr) == SOX_SUCCESS &&
                AddEffect(chain.get(), rate, &signal, &target);
    }
    built = built && AddOwnEffect(chain.get(), OutputHandler(), &c, &signal);
    if (!built) {
        error = "the resampler could not be set up";
        return false;
    }
    if (ps_start_utt(c.ps) < 0) {
        error = "the phone decoder did not start";
        return false;
    }
    sox_flow_effects(chain.get(), nullptr, nullptr);
    // Ending the utterance settles the result, so the last report needs no horizon.
    ps_end_utt(c.ps);
    if (c.decodeFailed) {
        error = "the phone decoder failed";
        return false;
    }
    // When not live, this is the only report and covers the whole input.
    ReportUpTo(c, ps_get_n_frames(c.ps) + 1);
    return true;
}

} // namespace native
