// recordingfixture <folder> [text]: speaks the text with espeak-ng (voice "en-us") and writes
//
//   spoken.wav             16-bit mono PCM at espeak-ng's rate (22050 Hz), after 0.3 s of silence
//                          (a speaker starts a moment after recording starts)
//   spoken.phonemes.json   {"text", "rate", "phonemes": [{"phoneme", "start", "end"}]}: espeak-ng's
//                          phoneme events, seconds; each phoneme ends where the next begins
//
// The recording tests play the WAV into the recorder as if it were a microphone and compare the
// phonemes the recogniser finds with these.
#include <espeak-ng/speak_lib.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// A phoneme and its start in milliseconds, counted from the start of synthesis until main shifts
// it by the lead.
struct Event {
    std::string phoneme;
    int ms = 0;
};

constexpr int kLeadMs = 300;

// Globals because OnSynth fills them and main and WriteWav read them afterwards.
std::vector<std::int16_t> gSamples;
std::vector<Event> gEvents;

// Called repeatedly during synthesis, each time with a piece of audio and its events, so both are
// appended. The audio pointer may be null, as at the end of synthesis. Returning 0 tells espeak-ng
// to go on.
int OnSynth(short* wav, int count, espeak_EVENT* events) {
    if (wav != nullptr && count > 0) gSamples.insert(gSamples.end(), wav, wav + count);
    for (espeak_EVENT* e = events; e != nullptr && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
        if (e->type != espeakEVENT_PHONEME) continue;
        // The name sits in a fixed-size field that may be filled without a terminator, so the
        // length is bounded by the field.
        std::string name(e->id.string, strnlen(e->id.string, sizeof e->id.string));
        gEvents.push_back({name, e->audio_position});
    }
    return 0;
}

// Low byte first, as WAV requires, whatever the byte order of the machine: 0x1234 is written as 34
// 12.
void Put16(std::ofstream& out, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(b, 2);
}
void Put32(std::ofstream& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
}

bool WriteWav(const std::filesystem::path& path, int rate) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto bytes = static_cast<std::uint32_t>(gSamples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte chunk header, hence 36 of the 44 header bytes. For
    // 22050 samples, bytes is 44100 and this field 44136.
    Put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, static_cast<std::uint32_t>(rate));
    Put32(out, static_cast<std::uint32_t>(rate * 2));
    Put16(out, 2);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, bytes);
    for (std::int16_t s : gSamples) Put16(out, static_cast<std::uint16_t>(s));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: recordingfixture <folder> [text]\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::string text = argc > 2 ? argv[2] : "good morning, how are you today";
    // Synchronous mode hands the audio to the callback instead of playing it. Phoneme events
    // arrive only when asked for with this flag. The return value is the sample rate, or negative
    // on failure.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_PHONEME_EVENTS);
    if (rate <= 0 || espeak_SetVoiceByName("en-us") != EE_OK) {
        std::cerr << "recordingfixture: espeak-ng could not start with the voice en-us\n";
        return 1;
    }
    espeak_SetSynthCallback(OnSynth);
    espeak_SetParameter(espeakRATE, 150, 0);
    // The size includes the terminating zero. The callback must be set by now, since it receives
    // all the output.
    if (espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr) != EE_OK ||
        espeak_Synchronize() != EE_OK) {
        std::cerr << "recordingfixture: synthesis failed\n";
        return 1;
    }
    espeak_Terminate();

    // At 22050 Hz this is 22050 * 300 / 1000 = 6615 samples. The silence and the event times must
    // move by the same lead, or the phonemes no longer match the audio.
    const int lead = rate * kLeadMs / 1000;
    gSamples.insert(gSamples.begin(), static_cast<std::size_t>(lead), 0);
    for (Event& e : gEvents) e.ms += kLeadMs;
    const double total = static_cast<double>(gSamples.size()) / rate;
    nlohmann::json phonemes = nlohmann::json::array();
    for (std::size_t i = 0; i < gEvents.size(); ++i) {
        const double start = gEvents[i].ms / 1000.0;
        // Events at 300 and 380 ms give the first phoneme 0.3 to 0.38 s. The last one runs to the
        // end of the audio, whose total already includes the lead.
        const double end = i + 1 < gEvents.size() ? gEvents[i + 1].ms / 1000.0 : total;
        // Drops phonemes without duration, such as the first of two events at the same position.
        if (end <= start) continue;
        phonemes.push_back({{"phoneme", gEvents[i].phoneme}, {"start", start}, {"end", end}});
    }
    std::filesystem::create_directories(folder);
    if (!WriteWav(folder / "spoken.wav", rate)) {
        std::cerr << "recordingfixture: cannot write spoken.wav\n";
        return 1;
    }
    std::ofstream json(folder / "spoken.phonemes.json", std::ios::trunc);
    json << nlohmann::json{{"text", text}, {"rate", rate}, {"phonemes", phonemes}}.dump(1) << '\n';
    if (!json) {
        std::cerr << "recordingfixture: cannot write spoken.phonemes.json\n";
        return 1;
    }
    return 0;
}
