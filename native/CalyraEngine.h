#pragma once
// "Calyra": the embedded speech engine of the application's platform layer, as the voices call
// it. Its voices are espeak-ng voices named by their language code ("en-us"). Speak writes
// headerless signed 16-bit little-endian mono samples to the output file and calls the result
// callback exactly once, from a thread of its own, with the timings of the visemes it spoke
// (0 silence, 1 to 21 the mouth shapes of the usual 22-viseme set). The file grows while the line
// is spoken and is complete when the callback comes. A failed Speak leaves no file and calls back
// with no visemes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace calyra {

struct Engine;

struct Viseme {
    float Start = 0.0f; // seconds from the start of the line
    float End = 0.0f;
    int Phoneme = 0;    // viseme number
};

struct VoiceInfoItem {
    std::string Key;
    std::string Value;
};

using ResultCallback = std::function<void(std::vector<Viseme> visemes)>;
// Each new piece of a line's audio, in order, on the engine's thread.
using SampleCallback = std::function<void(const std::int16_t* samples, std::size_t count)>;
// The end of a line spoken into memory: whether it was spoken, and its visemes.
using SpokenCallback = std::function<void(bool spoken, std::vector<Viseme> visemes)>;

// Once per process, before the first engine.
void Init();
// The engine object; one per process (later calls answer the same one).
Engine* CreateEngine(const std::string& context);
// Registers the folders that may hold voice data; answers those that exist.
std::vector<std::string> GetVoicesList(Engine* engine, const std::vector<std::string>& folders);
// "name", "language", "gender", "channels" and "frequency" (the rate in whole kHz, e.g. "22");
// empty for a voice the engine does not have.
std::vector<VoiceInfoItem> GetVoiceInfo(Engine* engine, const std::string& voiceName);
// Selects the voice of the next Speak; 0, or -1 for an unknown voice.
int ActivateVoice(Engine* engine, const std::string& voiceName);
// 0 when the line was accepted, -1 otherwise; the callback comes once either way.
int Speak(Engine* engine, const std::string& text, const std::string& outputPath, ResultCallback callback);
// As Speak, with the samples handed to onSamples as they come instead of written to a file; then
// onSpoken once, after the last piece (spoken false, and perhaps some pieces before, on failure).
int SpeakToMemory(Engine* engine, const std::string& text, SampleCallback onSamples, SpokenCallback onSpoken);
// Waits for lines still being spoken and stops the engine: later lines fail until CreateEngine.
void Shutdown(Engine* engine);

// The viseme of an espeak-ng phoneme mnemonic ("aI", "tS", "_:"); 0 for pauses and unknown names.
int VisemeOfPhoneme(std::string_view phoneme);

} // namespace calyra
