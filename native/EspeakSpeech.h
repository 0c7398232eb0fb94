#pragma once
// The one espeak-ng synthesizer of the process, shared by the embedded engine's stand-in and the
// device speech service's stand-in. espeak-ng keeps global state, so every call takes one lock.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace native {

struct EspeakVoice {
    std::string name;       // espeak-ng's own name, e.g. "English (America)"
    std::string language;   // its first language, e.g. "en-us"
    std::string identifier; // e.g. "gmw/en-US"
    int gender = 0;         // 0 unknown, 1 male, 2 female
};

// One phoneme as espeak-ng reports it: its mnemonic and where it starts in the audio.
struct EspeakPhoneme {
    std::string name;
    int startMs = 0;
};

struct EspeakUtterance {
    int sampleRate = 0;
    std::vector<std::int16_t> samples; // mono
    std::vector<EspeakPhoneme> phonemes;
};

class EspeakSpeech {
public:
    // Every voice espeak-ng offers; empty when espeak-ng cannot start.
    static std::vector<EspeakVoice> Voices();
    // The voice known by that language code, name or identifier (case-insensitive).
    static std::optional<EspeakVoice> FindVoice(const std::string& voiceName);
    // The output rate in Hz; 0 when espeak-ng cannot start.
    static int SampleRate();
    // Longer texts are refused: far more than any line, and the audio would grow without bound.
    static constexpr std::size_t MAX_TEXT_BYTES = 16384;
    // At most this much audio of one text is kept; synthesis stops there.
    static constexpr std::size_t MAX_SECONDS = 600;

    // Receives each new piece of the audio while it is synthesized, in order, on the calling thread.
    using SampleSink = std::function<void(const std::int16_t* samples, std::size_t count)>;

    // Speaks UTF-8 text with the voice; nullopt (logged) when the voice is unknown, the text too
    // long or synthesis fails. The utterance holds all samples also when a sink saw them.
    static std::optional<EspeakUtterance> Synthesize(const std::string& voiceName, const std::string& text,
                                                     const SampleSink& sink = {});
};

} // namespace native
