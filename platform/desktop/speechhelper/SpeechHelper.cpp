// quorvane-speech: the desktop's speech helper over the embedded engine.
//   quorvane-speech list
//       prints "@return:" and the voices as a JSON array of {"name","language","engine","gender"}
//   quorvane-speech speak --file OUT.wav --text LINE --voice VOICE
//       writes OUT.wav (16-bit mono PCM) and prints nothing; a failure prints why and exits 1
#include "native/CalyraEngine.h"
#include "native/EspeakSpeech.h"
#include "native/MonoWavWriter.h"

#include "engine/Json.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Turns one command line into one engine operation and an exit code. main reads the arguments and
// hands over to List or Speak; the failures they detect go through Fail, which puts the reason on
// standard output and yields 1. Listing joins the voices of EspeakSpeech with the gender the
// engine gives for each. Speaking lets the engine write raw samples beside the requested file,
// waits for its callback and then wraps those bytes as WAV.
constexpr std::size_t kMaxVoices = 1000;
constexpr auto kSpeakTimeout = std::chrono::minutes(2);

int Fail(const std::string& why) {
    std::cout << why << std::endl;
    return 1;
}

int List() {
    calyra::Engine* engine = calyra::CreateEngine("quorvane-speech");
    engine::Json voices = engine::Json::array();
    for (const native::EspeakVoice& voice : native::EspeakSpeech::Voices()) {
        if (voices.size() >= kMaxVoices) break;
        std::string gender = "neutral";
        // A voice without a "gender" entry stays "neutral"; of several such entries the last one
        // counts.
        for (const calyra::VoiceInfoItem& item : calyra::GetVoiceInfo(engine, voice.language)) {
            if (item.Key == "gender") gender = item.Value;
        }
        // The language doubles as the name, so "en-us" is what a caller sees as the name and also
        // what it passes back as --voice.
        voices.push_back({{"name", voice.language}, {"language", voice.language}, {"engine", "Calyra"}, {"gender", gender}});
    }
    std::cout << "@return:" << voices.dump() << std::endl;
    return 0;
}

int Speak(const std::string& file, const std::string& text, const std::string& voice) {
    namespace fs = std::filesystem;
    if (file.empty()) return Fail("no --file");
    calyra::Engine* engine = calyra::CreateEngine("quorvane-speech");
    if (calyra::ActivateVoice(engine, voice) != 0) return Fail("unknown voice: " + voice);
    const std::string raw = file + ".pcm";
    std::mutex mutex;
    std::condition_variable spoken;
    bool done = false;
    bool any = false;
    // The callback may run before the wait below has begun. It sets done under the mutex and the
    // wait tests done first, so an early notification is not lost.
    calyra::Speak(engine, text, raw, [&](std::vector<calyra::Viseme> visemes) {
        std::lock_guard lock(mutex);
        done = true;
        any = !visemes.empty();
        spoken.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        if (!spoken.wait_for(lock, kSpeakTimeout, [&] { return done; })) return Fail("the engine did not finish the line");
    }
    calyra::Shutdown(engine);
    std::error_code ec;
    // An empty viseme list counts as a failure even when a raw file exists, and the raw file is
    // removed on this path too.
    if (!any || !fs::is_regular_file(raw, ec)) {
        fs::remove(raw, ec);
        return Fail("the engine could not speak the line");
    }
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    fs::remove(raw, ec);
    // The division drops an odd last byte: 5 bytes give 2 samples.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The low byte comes first: 0x34 0x12 becomes 0x1234. Without the unsigned casts a low
        // byte of 0xFF could be sign-extended and overwrite the high byte.
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                               (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    }
    if (!native::MonoWavWriter::Write(file, native::EspeakSpeech::SampleRate(), samples)) {
        return Fail("the audio file could not be written");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "list") return List();
    if (!args.empty() && args[0] == "speak") {
        std::string file, text, voice;
        // Options are taken in pairs, and the bound keeps args[i + 1] inside the list.
        for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
            if (args[i] == "--file") file = args[i + 1];
            else if (args[i] == "--text") text = args[i + 1];
            else if (args[i] == "--voice") voice = args[i + 1];
            else return Fail("unknown option: " + args[i]);
        }
        // An option left without its value is noticed here: "speak --file a.wav --text" leaves
        // three words after "speak", an odd number.
        if ((args.size() - 1) % 2 != 0) return Fail("an option has no value");
        return Speak(file, text, voice);
    }
    return Fail("usage: quorvane-speech list | speak --file OUT.wav --text LINE --voice VOICE");
}
