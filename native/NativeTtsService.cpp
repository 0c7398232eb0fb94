/*
 * Synthesizes speech into WAV files on background threads and reports through listeners. The
 * constructor starts a thread that waits out the start-up delay, tests the synthesizer and sets
 * the ready flag in a shared State, which GetVoices and Speak consult. The destructor cuts that
 * wait short and then joins the threads.
 */
#include "native/NativeTtsService.h"

#include "engine/Guid.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "native/EspeakSpeech.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <set>

namespace native {
namespace {

std::mutex g_delayMutex;
// An empty value means the service never becomes ready: the start-up thread then waits until
// destruction.
std::optional<std::chrono::milliseconds> g_startUpDelay = std::chrono::milliseconds(50);

// "en-us" -> "en-US": the device reports language tags with upper-case regions.
std::string LanguageTag(const std::string& code) {
    std::string tag = code;
    const std::size_t dash = tag.find('-');
    // Only a remainder of exactly two characters after the first dash is raised, so "de" and
    // "en-gb-scotland" are returned unchanged.
    if (dash != std::string::npos && tag.size() - dash - 1 == 2) {
        for (std::size_t i = dash + 1; i < tag.size(); ++i) tag[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(tag[i])));
    }
    return tag;
}

void PutLe(std::vector<char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool WriteWav(const std::string& path, const EspeakUtterance& utterance) {
    std::vector<char> bytes;
    const auto dataBytes = static_cast<std::uint32_t>(utterance.samples.size() * 2);
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    // Size of everything after the first 8 bytes: the other 36 header bytes plus the samples.
    PutLe(bytes, 36 + dataBytes, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(bytes, 16, 4);
    PutLe(bytes, 1, 2); // PCM
    PutLe(bytes, 1, 2); // mono
    PutLe(bytes, static_cast<std::uint32_t>(utterance.sampleRate), 4);
    PutLe(bytes, static_cast<std::uint32_t>(utterance.sampleRate) * 2, 4);
    PutLe(bytes, 2, 2);
    PutLe(bytes, 16, 2);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    PutLe(bytes, dataBytes, 4);
    for (const std::int16_t s : utterance.samples) PutLe(bytes, static_cast<std::uint16_t>(s), 2);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Tested after close, because buffered data may fail only when it is flushed. A failed file is
    // removed so that no partial recording stays behind.
    if (out) return true;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return false;
}

} // namespace

// Shared with the start-up thread, which therefore needs no pointer to the service. mutex guards
// stopping; ready is atomic because it is read without the lock.
struct NativeTtsService::State {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::atomic<bool> ready{false};
};

NativeTtsService::NativeTtsService(InitListener onInit) : state_(std::make_shared<State>()) {
    std::optional<std::chrono::milliseconds> delay;
    {
        std::lock_guard lock(g_delayMutex);
        // Copied once here, so a later SetStartUpDelay affects only services created after it.
        delay = g_startUpDelay;
    }
    threads_.Start([state = state_, delay, listener = std::move(onInit)] {
        std::unique_lock lock(state->mutex);
        if (delay) {
            // The predicate ignores spurious wake-ups and returns at once if stopping was set
            // before the wait began.
            state->wake.wait_for(lock, *delay, [&] { return state->stopping; });
        } else {
            state->wake.wait(lock, [&] { return state->stopping; });
        }
        // A service destroyed during the delay never calls its listener.
        if (state->stopping) return;
        // Released before the synthesizer and the listener run, so the destructor can set stopping
        // without waiting for them.
        lock.unlock();
        // A synthesizer that cannot start leaves the service not started.
        const bool started = EspeakSpeech::SampleRate() > 0;
        // Stored before the listener is called, so a listener that asks for voices or speaks
        // already finds the service ready.
        state->ready = started;
        if (listener) listener(started);
    });
}

NativeTtsService::~NativeTtsService() {
    {
        std::lock_guard lock(state_->mutex);
        // Changed under the mutex, so the waiting thread cannot test its predicate, miss the
        // notification and then sleep on.
        state_->stopping = true;
    }
    state_->wake.notify_all();
    threads_.JoinAll();
}

void NativeTtsService::SetStartUpDelay(std::optional<std::chrono::milliseconds> delay) {
    std::lock_guard lock(g_delayMutex);
    g_startUpDelay = delay;
}

std::string NativeTtsService::GetVoices() const {
    engine::Json list = engine::Json::array();
    // Until the service is ready the result is an empty JSON array.
    if (!state_->ready) return list.dump();
    std::set<std::string> seen;
    for (const auto& voice : EspeakSpeech::Voices()) {
        // The language serves as the voice's name, so only the first voice of each language is
        // listed.
        if (!seen.insert(voice.language).second) continue;
        engine::Json entry = {{"name", voice.language}, {"language", LanguageTag(voice.language)}, {"engine", "espeak-ng"}};
        if (voice.gender == 1) entry["gender"] = "male";
        if (voice.gender == 2) entry["gender"] = "female";
        list.push_back(std::move(entry));
    }
    return list.dump();
}

void NativeTtsService::Speak(const std::string& voiceId, const std::string& text, const std::string& folder,
                             CompletedListener listener) {
    // Sampled when Speak is called: a request made before the service is ready fails, even if it
    // becomes ready before the thread runs.
    const bool ready = state_->ready;
    threads_.Start([ready, voiceId, text, folder, listener = std::move(listener)] {
        std::optional<EspeakUtterance> utterance;
        if (ready && !folder.empty()) utterance = EspeakSpeech::Synthesize(voiceId, text);
        std::string path;
        if (utterance) {
            // A fresh GUID names each file, so requests running at the same time do not write to
            // the same path.
            path = (std::filesystem::path(folder) / (engine::Guid::NewGuid().ToString() + ".wav")).string();
            if (!WriteWav(path, *utterance)) {
                engine::Log::Warning("NativeTTS: cannot write " + path);
                // Dropping the utterance makes a failed write take the same failure branch as a
                // failed synthesis.
                utterance.reset();
            }
        }
        if (!listener) return;
        if (utterance) {
            // Called on the worker thread after WriteWav has closed the file, so the listener can
            // open it straight away.
            listener(true, path, utterance->sampleRate, 2, 1);
        } else {
            listener(false, "", 0, 0, 0);
        }
    });
}

} // namespace native
