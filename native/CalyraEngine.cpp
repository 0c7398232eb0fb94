/*
 * Speaks text through EspeakSpeech on one background thread per engine and derives viseme timings
 * from the phonemes. Speak and SpeakToMemory copy the active voice under the engine's mutex and
 * post a job to its LineWorker, so a later ActivateVoice does not change lines already queued. The
 * job synthesises, passes the samples to a file or a callback, and reports the result at the end.
 * Shutdown waits for the queue and then sets a flag that makes new lines fail until CreateEngine
 * clears it.
 */
#include "native/CalyraEngine.h"

#include "engine/Log.h"
#include "native/EspeakSpeech.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace calyra {

// One kept thread speaks the lines in the order they came: starting a thread per line cost more
// than a short line's conversion.
class LineWorker {
public:
    LineWorker() = default;
    LineWorker(const LineWorker&) = delete;
    LineWorker& operator=(const LineWorker&) = delete;
    // Run returns only once the queue is empty, so lines already posted are still spoken before
    // join comes back. The worker must not be destroyed from one of its own lines, as the thread
    // would then join itself.
    ~LineWorker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void Post(std::function<void()> line) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(line));
        // The thread starts with the first line. Checking and starting under the lock keeps two
        // posters from both starting one, and Run waits on the same mutex until Post has returned.
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        wake_.notify_all();
    }

    // Waits until every posted line has called back; false when that took longer than the limit.
    bool WaitIdle(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough: Run takes a line off before speaking it, so during the
        // last line only busy_ shows that work remains.
        return idle_.wait_for(lock, limit, [this] { return queue_.empty() && !busy_; });
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // The condition is tested before sleeping, so a line posted before the thread got here
            // is not missed, and spurious wake-ups go back to waiting.
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return; // stopping, nothing left
            std::function<void()> line = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            // Unlocked while the line runs, so other threads, and the line's own callback, can
            // post. A line must not throw: nothing here catches, and an exception leaving the
            // thread ends the process.
            lock.unlock();
            line();
            lock.lock();
            busy_ = false;
            if (queue_.empty()) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// The mutex guards the voice, the folders and the flag; lines has its own lock and is used only
// with this one released. Being declared last, lines is destroyed first and finishes its queue
// while the other members still exist.
struct Engine {
    std::mutex mutex;
    std::string activeVoice;
    std::vector<std::string> voicePaths;
    bool shutDown = false;
    LineWorker lines;
};

namespace {

// CreateEngine takes this lock before the engine's own; any code that needs both must keep that
// order to avoid a deadlock.
std::mutex g_engineMutex;
std::unique_ptr<Engine> g_engine;

// espeak-ng's mnemonics (its English set, which most of its languages share) to visemes.
const std::map<std::string, int, std::less<>>& VisemeTable() {
    static const std::map<std::string, int, std::less<>> table = {
        // vowels
        {"a", 1}, {"a#", 1}, {"aa", 1}, {"@", 1}, {"@2", 1}, {"@5", 1}, {"V", 1}, {"&", 1},
        {"A:", 2}, {"A@", 2}, {"A", 2}, {"A#", 2},
        {"0", 3}, {"O:", 3}, {"O@", 3}, {"o@", 3}, {"O", 3},
        {"e", 4}, {"E", 4}, {"e@", 4}, {"eI", 4}, {"U", 4}, {"U@", 4}, {"E:", 4}, {"e:", 4},
        {"3", 5}, {"3:", 5}, {"@r", 5},
        {"i", 6}, {"i:", 6}, {"I", 6}, {"I#", 6}, {"I2", 6}, {"i@", 6}, {"i@3", 6}, {"y", 6}, {"j", 6},
        {"u:", 7}, {"u", 7}, {"w", 7}, {"W", 7},
        {"oU", 8}, {"o", 8}, {"@U", 8}, {"o:", 8},
        {"aU", 9}, {"aU@", 9},
        {"OI", 10}, {"oI", 10},
        {"aI", 11}, {"aI@", 11}, {"aI3", 11},
        // consonants
        {"h", 12}, {"x", 20},
        {"r", 13}, {"r-", 13}, {"R", 13}, {"*", 13},
        {"l", 14}, {"l/2", 14}, {"L", 14}, {"@L", 14},
        {"s", 15}, {"z", 15},
        {"S", 16}, {"Z", 16}, {"tS", 16}, {"dZ", 16},
        {"T", 17}, {"D", 17},
        {"f", 18}, {"v", 18},
        {"t", 19}, {"d", 19}, {"n", 19}, {"t#", 19}, {"n-", 19}, {"t2", 19}, {"d#", 19},
        {"k", 20}, {"g", 20}, {"N", 20},
        {"p", 21}, {"b", 21}, {"m", 21},
    };
    return table;
}

void WriteFailure(const std::string& why) { engine::Log::Warning("Calyra: " + why); }

std::vector<Viseme> VisemesOf(const native::EspeakUtterance& utterance);

// espeak-ng hands over 60 ms of audio at a time, in far less than that: a write per piece cost
// more than the reader following the file gains from seeing every piece at once.
constexpr std::size_t kFlushBytes = 8192;

// Far beyond the longest line espeak-ng is allowed to speak.
constexpr std::chrono::seconds kShutdownWait{60};

// On a little-endian machine the samples already have the file's byte order and go out as they
// are. Otherwise the low byte is written first, so 0x1234 becomes 34 12; the cast to unsigned
// keeps the sign of a negative sample out of the shift.
void AppendLittleEndian(std::ofstream& out, const std::int16_t* samples, std::size_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        out.write(reinterpret_cast<const char*>(samples), static_cast<std::streamsize>(count * 2));
    } else {
        std::vector<char> bytes(count * 2);
        for (std::size_t i = 0; i < count; ++i) {
            const auto v = static_cast<std::uint16_t>(samples[i]);
            bytes[i * 2] = static_cast<char>(v & 0xFF);
            bytes[i * 2 + 1] = static_cast<char>(v >> 8);
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

// Runs on the engine's thread. The file grows while the line is spoken, so a reader can take the
// samples as they come; it is complete (or gone, on failure) when the callback runs.
void SpeakLine(std::string voice, std::string text, std::string outputPath, ResultCallback callback) {
    std::vector<Viseme> visemes;
    // Speak marks a refused line with an empty voice and still queues it, so its callback comes on
    // the worker thread and in turn with the other lines.
    if (voice.empty()) {
        WriteFailure("no active voice");
        if (callback) callback(std::move(visemes));
        return;
    }
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    std::size_t unflushed = 0;
    const native::EspeakSpeech::SampleSink sink = [&out, &unflushed](const std::int16_t* samples, std::size_t count) {
        // After a write error the remaining samples are dropped while synthesis runs to its end;
        // the check of out below then reports the failure.
        if (!out) return;
        AppendLittleEndian(out, samples, count);
        unflushed += count * 2;
        // Counts bytes at two per sample, so a flush comes once at least 4096 samples have
        // gathered. Closing the file writes whatever is left.
        if (unflushed < kFlushBytes) return;
        out.flush();
        unflushed = 0;
    };
    const auto utterance = out ? native::EspeakSpeech::Synthesize(voice, text, sink) : std::nullopt;
    // Must come before the checks: closing writes the last buffered bytes and sets the fail state
    // if that does not work, so a disk that fills up at the very end is still noticed.
    out.close();
    std::error_code ec;
    if (!utterance) {
        WriteFailure("cannot speak with the voice \"" + voice + "\"");
        // The error-code overload keeps a file that is absent or cannot be removed from throwing
        // on the worker thread.
        std::filesystem::remove(outputPath, ec);
    } else if (!out) {
        WriteFailure("cannot write " + outputPath);
        std::filesystem::remove(outputPath, ec);
    } else {
        visemes = VisemesOf(*utterance);
    }
    // Comes after the file has been closed or removed, so the callback can open it straight away.
    if (callback) callback(std::move(visemes));
}

// The visemes of an utterance: one per phoneme, up to the next one's start (the last to the end).
std::vector<Viseme> VisemesOf(const native::EspeakUtterance& utterance) {
    std::vector<Viseme> visemes;
    const float total = static_cast<float>(utterance.samples.size()) / static_cast<float>(utterance.sampleRate);
    const auto& phonemes = utterance.phonemes;
    for (std::size_t i = 0; i < phonemes.size(); ++i) {
        const float start = static_cast<float>(phonemes[i].startMs) / 1000.0f;
        const float end = i + 1 < phonemes.size() ? static_cast<float>(phonemes[i + 1].startMs) / 1000.0f : total;
        if (end <= start && i + 1 == phonemes.size()) continue; // the closing pause has no length
        // The maximum keeps End from falling before Start. A phoneme that starts together with the
        // next one stays in the list with zero length; only the last one is skipped for having
        // none.
        visemes.push_back({start, std::max(start, end), VisemeOfPhoneme(phonemes[i].name)});
    }
    return visemes;
}

// Runs on the engine's thread.
void SpeakLineToMemory(const std::string& voice, const std::string& text, const SampleCallback& onSamples,
                       const SpokenCallback& onSpoken) {
    if (voice.empty()) {
        WriteFailure("no active voice");
        if (onSpoken) onSpoken(false, {});
        return;
    }
    const native::EspeakSpeech::SampleSink sink = [&onSamples](const std::int16_t* samples, std::size_t count) {
        // Without a sample callback the line is still synthesised, and onSpoken still gets its
        // visemes.
        if (onSamples) onSamples(samples, count);
    };
    const auto utterance = native::EspeakSpeech::Synthesize(voice, text, sink);
    if (!utterance) {
        WriteFailure("cannot speak with the voice \"" + voice + "\"");
        if (onSpoken) onSpoken(false, {});
        return;
    }
    if (onSpoken) onSpoken(true, VisemesOf(*utterance));
}

} // namespace

// Cuts the name from the right until the table knows it: "aI:" is not listed, "aI" is, so the
// answer is 11. Names beginning with '_' or '|' give 0 before any lookup, and so does a name of
// which nothing is left.
int VisemeOfPhoneme(std::string_view phoneme) {
    if (phoneme.empty() || phoneme.front() == '_' || phoneme.front() == '|') return 0;
    const auto& table = VisemeTable();
    std::string name(phoneme);
    // Stress and length marks, then variant digits and suffixes, until a known name remains.
    while (!name.empty()) {
        const auto it = table.find(name);
        if (it != table.end()) return it->second;
        name.pop_back();
    }
    return 0;
}

void Init() { (void)native::EspeakSpeech::SampleRate(); }

// Also restarts the engine after Shutdown: an existing one keeps its voice and folders and only
// has the flag cleared. g_engine owns the object, so callers must not delete the pointer.
Engine* CreateEngine(const std::string& /*context*/) {
    std::lock_guard lock(g_engineMutex);
    if (!g_engine) g_engine = std::make_unique<Engine>();
    std::lock_guard engineLock(g_engine->mutex);
    g_engine->shutDown = false;
    return g_engine.get();
}

// Answers the folders themselves, not the voices inside them, and each call replaces the list kept
// from the one before. A path that cannot be examined counts as missing and does not throw.
std::vector<std::string> GetVoicesList(Engine* engine, const std::vector<std::string>& folders) {
    std::vector<std::string> found;
    if (engine == nullptr) return found;
    for (const auto& folder : folders) {
        std::error_code ec;
        if (!folder.empty() && std::filesystem::is_directory(folder, ec)) found.push_back(folder);
    }
    std::lock_guard lock(engine->mutex);
    engine->voicePaths = found;
    return found;
}

std::vector<VoiceInfoItem> GetVoiceInfo(Engine* engine, const std::string& voiceName) {
    std::vector<VoiceInfoItem> items;
    if (engine == nullptr) return items;
    const auto voice = native::EspeakSpeech::FindVoice(voiceName);
    if (!voice) return items;
    const int rate = native::EspeakSpeech::SampleRate();
    items.push_back({"name", voice->language});
    items.push_back({"language", voice->language});
    items.push_back({"gender", voice->gender == 2 ? "female" : voice->gender == 1 ? "male" : "neutral"});
    items.push_back({"channels", "1"});
    // Integer division drops the fraction, so 22050 Hz is given as "22".
    items.push_back({"frequency", std::to_string(rate / 1000)});
    return items;
}

// An unknown name clears the active voice instead of keeping the previous one, so lines fail until
// a known voice is chosen. The lookup is done before locking, so it does not hold up Speak.
int ActivateVoice(Engine* engine, const std::string& voiceName) {
    if (engine == nullptr) return -1;
    const bool known = native::EspeakSpeech::FindVoice(voiceName).has_value();
    std::lock_guard lock(engine->mutex);
    engine->activeVoice = known ? voiceName : std::string();
    return known ? 0 : -1;
}

int Speak(Engine* engine, const std::string& text, const std::string& outputPath, ResultCallback callback) {
    if (engine == nullptr) {
        // Without an engine there is no worker, so this callback runs on the calling thread before
        // Speak returns.
        if (callback) callback({});
        return -1;
    }
    std::string voice;
    {
        std::lock_guard lock(engine->mutex);
        // A shut-down engine, an empty path and a missing voice all become an empty voice, which
        // both the queued job and the return value below read as refusal.
        voice = engine->shutDown || outputPath.empty() ? std::string() : engine->activeVoice;
    }
    // The job owns copies of its strings, since the caller's may be gone when it runs. It is
    // mutable so that the callback can be moved out, which works because a line runs once.
    engine->lines.Post([=, cb = std::move(callback)]() mutable { SpeakLine(voice, text, outputPath, std::move(cb)); });
    return voice.empty() ? -1 : 0;
}

int SpeakToMemory(Engine* engine, const std::string& text, SampleCallback onSamples, SpokenCallback onSpoken) {
    if (engine == nullptr) {
        if (onSpoken) onSpoken(false, {});
        return -1;
    }
    std::string voice;
    {
        std::lock_guard lock(engine->mutex);
        voice = engine->shutDown ? std::string() : engine->activeVoice;
    }
    engine->lines.Post([=, samples = std::move(onSamples), spoken = std::move(onSpoken)] {
        SpeakLineToMemory(voice, text, samples, spoken);
    });
    return voice.empty() ? -1 : 0;
}

// Waits without the engine's mutex, so callbacks of the remaining lines can still call Speak or
// ActivateVoice. It must not be called from such a callback: busy_ would stay set and the wait
// would last its full 60 seconds. The flag is set even when the wait runs out, and the object
// stays alive for CreateEngine to reuse.
void Shutdown(Engine* engine) {
    if (engine == nullptr) return;
    if (!engine->lines.WaitIdle(kShutdownWait)) WriteFailure("lines still being spoken at shutdown");
    std::lock_guard lock(engine->mutex);
    engine->shutDown = true;
}

} // namespace calyra
