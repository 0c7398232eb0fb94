/*
 * Turns text into 16-bit samples and timed phonemes by running espeak-ng in synchronous mode under
 * one mutex. The first need of the library starts it, and the voice list is built once after that.
 * Synthesize points g_current and g_sink at its own utterance and the caller's sink, and the
 * library's callback OnSynth fills them while espeak_Synth runs. The mutex is not recursive, so
 * the public methods take it and the helpers below them rely on it being held.
 */
#include "native/EspeakSpeech.h"

#include "engine/Log.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>

namespace native {
namespace {

std::mutex& Lock() {
    static std::mutex mutex;
    return mutex;
}

// Guarded by Lock().
int g_rate = -1;
// Both pointers are set just for the length of one synthesis and cleared before Synthesize
// returns, so that no later callback reaches an object that is gone.
EspeakUtterance* g_current = nullptr;
const EspeakSpeech::SampleSink* g_sink = nullptr;

int OnSynth(short* wav, int count, espeak_EVENT* events) {
    if (g_current == nullptr) return 0;
    if (wav != nullptr && count > 0) {
        // The limit counts samples: at a rate of 22050 Hz, 600 seconds are 13,230,000. A piece
        // that would pass it is dropped whole, so the kept audio can end a little short of it.
        const std::size_t limit = EspeakSpeech::MAX_SECONDS * static_cast<std::size_t>(g_rate);
        if (g_current->samples.size() + static_cast<std::size_t>(count) > limit) return 1; // stops the synthesis
        g_current->samples.insert(g_current->samples.end(), wav, wav + count);
        // The sink runs with the lock held, so it must not call EspeakSpeech's methods, which
        // would lock the same mutex again on this thread.
        if (g_sink != nullptr && *g_sink) (*g_sink)(wav, static_cast<std::size_t>(count));
    }
    for (; events != nullptr && events->type != espeakEVENT_LIST_TERMINATED; ++events) {
        if (events->type != espeakEVENT_PHONEME) continue;
        // A mnemonic that fills the whole field may have no terminating null, hence the bounded
        // length.
        const char* name = events->id.string;
        g_current->phonemes.push_back({std::string(name, strnlen(name, sizeof(events->id.string))), events->audio_position});
    }
    return 0;
}

// Lock held.
bool Start() {
    // -1 means not tried yet, 0 failed, and a positive value is the sample rate. A failure is
    // therefore logged once and not tried again.
    if (g_rate < 0) {
        g_rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr,
                                   espeakINITIALIZE_PHONEME_EVENTS | espeakINITIALIZE_DONT_EXIT);
        if (g_rate <= 0) {
            engine::Log::Warning("espeak-ng could not start");
            g_rate = 0;
        } else {
            espeak_SetSynthCallback(OnSynth);
        }
    }
    return g_rate > 0;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The names a voice is found by, lower-cased once: a lookup comes with every line spoken.
struct VoiceKeys {
    std::string language;
    std::string name;
    std::string identifier;
};

// Lock held; filled with the list.
std::vector<VoiceKeys>& KeysLocked() {
    static std::vector<VoiceKeys> keys;
    return keys;
}

// Lock held. espeak-ng reads its voice files on every listing; they do not change while we run.
const std::vector<EspeakVoice>& ListLocked() {
    static std::vector<EspeakVoice> voices;
    static bool listed = false;
    if (listed || !Start()) return voices;
    listed = true;
    const espeak_VOICE** list = espeak_ListVoices(nullptr);
    for (; list != nullptr && *list != nullptr; ++list) {
        const espeak_VOICE* v = *list;
        EspeakVoice voice;
        voice.name = v->name != nullptr ? v->name : "";
        // languages: a priority byte, then the language text.
        voice.language = v->languages != nullptr && v->languages[0] != 0 ? std::string(v->languages + 1) : "";
        voice.identifier = v->identifier != nullptr ? v->identifier : "";
        voice.gender = v->gender;
        // A voice without a language goes into neither vector, so keys[i] and voices[i] describe
        // the same voice, which FindLocked relies on. The keys are made first because the voice is
        // moved from afterwards.
        if (!voice.language.empty()) {
            KeysLocked().push_back({Lower(voice.language), Lower(voice.name), Lower(voice.identifier)});
            voices.push_back(std::move(voice));
        }
    }
    return voices;
}

std::optional<EspeakVoice> FindLocked(const std::string& voiceName) {
    if (voiceName.empty()) return std::nullopt;
    const std::string wanted = Lower(voiceName);
    const auto& voices = ListLocked();
    const auto& keys = KeysLocked();
    for (std::size_t i = 0; i < voices.size(); ++i) {
        // The first voice in list order that matches on one of the three keys wins; "EN-US" is
        // compared as "en-us".
        if (keys[i].language == wanted || keys[i].name == wanted || keys[i].identifier == wanted) return voices[i];
    }
    return std::nullopt;
}

} // namespace

std::vector<EspeakVoice> EspeakSpeech::Voices() {
    std::lock_guard lock(Lock());
    return ListLocked();
}

std::optional<EspeakVoice> EspeakSpeech::FindVoice(const std::string& voiceName) {
    std::lock_guard lock(Lock());
    return FindLocked(voiceName);
}

int EspeakSpeech::SampleRate() {
    std::lock_guard lock(Lock());
    return Start() ? g_rate : 0;
}

std::optional<EspeakUtterance> EspeakSpeech::Synthesize(const std::string& voiceName, const std::string& text,
                                                        const SampleSink& sink) {
    if (text.size() > MAX_TEXT_BYTES) {
        engine::Log::Warning("espeak-ng: refusing a text of " + std::to_string(text.size()) + " bytes");
        return std::nullopt;
    }
    std::lock_guard lock(Lock());
    const auto voice = FindLocked(voiceName);
    if (!voice) {
        engine::Log::Warning("espeak-ng has no voice \"" + voiceName + "\"");
        return std::nullopt;
    }
    if (espeak_SetVoiceByName(voice->identifier.c_str()) != EE_OK) {
        engine::Log::Warning("espeak-ng cannot select the voice \"" + voiceName + "\"");
        return std::nullopt;
    }
    EspeakUtterance utterance;
    // A voice was found, so Start has succeeded and the rate is positive; OnSynth's limit depends
    // on that.
    utterance.sampleRate = g_rate;
    g_current = &utterance;
    g_sink = &sink;
    // The size includes the terminating null.
    const espeak_ERROR result = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                                             nullptr, nullptr);
    espeak_Synchronize();
    g_current = nullptr;
    g_sink = nullptr;
    if (result != EE_OK) {
        engine::Log::Warning("espeak-ng synthesis failed");
        return std::nullopt;
    }
    return utterance;
}

} // namespace native
