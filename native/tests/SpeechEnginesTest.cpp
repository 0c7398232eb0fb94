// The embedded engine and the device speech service over espeak-ng: real audio, one callback per
// line from another thread, and visemes on espeak-ng's own phoneme timings.
#include "native/CalyraEngine.h"
#include "native/EspeakSpeech.h"
#include "native/NativeTtsService.h"

#include "engine/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <iterator>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Clears what an earlier run with the same process id may have left, so a check that a file does
// not exist cannot be upset by an old one.
fs::path TempFolder(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / ("qv_native_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A file that cannot be opened gives an empty vector, which the size and loudness checks then
// fail.
std::vector<char> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// from skips a header: 0 for raw samples, 44 for a WAV file. Bytes are joined low byte first, an
// odd last byte is ignored, and no samples at all give 0.
double Rms16(const std::vector<char>& bytes, std::size_t from) {
    double sum = 0.0;
    std::size_t n = 0;
    for (std::size_t i = from; i + 1 < bytes.size(); i += 2, ++n) {
        const auto s = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
        sum += (s / 32768.0) * (s / 32768.0);
    }
    return n > 0 ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

// Waits for a value a callback thread sets.
template <class T>
struct Awaited {
    // Guards the fields below, which a callback thread writes and the test's thread reads once
    // Wait has returned.
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<T> value;
    // The thread of the latest Set, kept so that a test can tell a true callback thread from its
    // own.
    std::thread::id thread;
    int calls = 0;

    // Notifies with the lock still held, so Wait cannot return, and its caller destroy the
    // condition variable, before notify_all is done.
    void Set(T v) {
        std::lock_guard lock(mutex);
        value = std::move(v);
        thread = std::this_thread::get_id();
        ++calls;
        cv.notify_all();
    }
    // The predicate makes a value that was set before the wait count at once and ignores spurious
    // wake-ups. False after the time limit turns a lost callback into a failed test instead of a
    // hang.
    bool Wait(double seconds = 20.0) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return value.has_value(); });
    }
};

TEST(SpeechEnginesTest, EspeakPhonemeNamesMapToVisemes) {
    // Pauses and the empty name give 0. Names with a suffix follow their base sound, so n- matches
    // t at 19 and @2 matches @ at 1, while i@3 goes by its first vowel and gives 6, as i: does.
    const std::vector<std::pair<const char*, int>> cases = {
        {"_:", 0}, {"_", 0},  {"", 0},   {"@", 1},   {"A:", 2},  {"O:", 3}, {"E", 4},  {"3:", 5},
        {"i:", 6}, {"u:", 7}, {"oU", 8}, {"aU", 9},  {"OI", 10}, {"aI", 11}, {"h", 12}, {"r", 13},
        {"l", 14}, {"s", 15}, {"tS", 16}, {"D", 17}, {"f", 18}, {"t", 19}, {"k", 20}, {"m", 21},
        {"p", 21}, {"n-", 19}, {"i@3", 6}, {"@2", 1}};
    for (const auto& [name, viseme] : cases) EXPECT_EQ(calyra::VisemeOfPhoneme(name), viseme) << name;
}

TEST(SpeechEnginesTest, TheEngineDescribesItsVoicesAndSpeaksPcmWithVisemesOnEspeakTimings) {
    const fs::path folder = TempFolder("calyra");
    calyra::Init();
    calyra::Engine* engine = calyra::CreateEngine("test");
    ASSERT_NE(engine, nullptr);
    // The engine is one object for the whole process, so the tests below share it together with
    // its active voice. That is why each of them activates a voice before it speaks.
    EXPECT_EQ(calyra::CreateEngine("again"), engine);
    const auto found = calyra::GetVoicesList(engine, {folder.string(), (folder / "missing").string()});
    // The folder that does not exist is left out of the answer, and is no reason to fail.
    EXPECT_EQ(found, std::vector<std::string>{folder.string()});

    const auto info = calyra::GetVoiceInfo(engine, "en-us");
    std::map<std::string, std::string> byKey;
    for (const auto& item : info) byKey[item.Key] = item.Value;
    // In whole kilohertz, while the samples below are counted at 22050 a second.
    EXPECT_EQ(byKey["frequency"], "22");
    EXPECT_EQ(byKey["channels"], "1");
    EXPECT_TRUE(calyra::GetVoiceInfo(engine, "xx-nowhere").empty());
    // -1 tells of a failure and 0 of success, for this call and for the speaking calls.
    EXPECT_EQ(calyra::ActivateVoice(engine, "xx-nowhere"), -1);
    ASSERT_EQ(calyra::ActivateVoice(engine, "en-us"), 0);

    const std::string text = "Good morning, the weather is lovely.";
    const fs::path out = folder / "line.raw";
    Awaited<std::vector<calyra::Viseme>> answer;
    // The callback holds answer by reference, so the test has to wait for it before leaving this
    // scope.
    ASSERT_EQ(calyra::Speak(engine, text, out.string(), [&](std::vector<calyra::Viseme> v) { answer.Set(std::move(v)); }), 0);
    ASSERT_TRUE(answer.Wait());
    EXPECT_NE(answer.thread, std::this_thread::get_id());

    const auto bytes = ReadAll(out);
    // Raw output has no header, so every 2 bytes are one sample: 44100 bytes are one second.
    const double seconds = static_cast<double>(bytes.size()) / 2.0 / 22050.0;
    EXPECT_GT(seconds, 1.0);
    EXPECT_GT(Rms16(bytes, 0), 0.02);

    // espeak-ng's own account of the same line.
    const auto reference = native::EspeakSpeech::Synthesize("en-us", text);
    ASSERT_TRUE(reference.has_value());
    // Compared in bytes, hence the 2 for each sample, with 1% allowed between the two syntheses.
    EXPECT_NEAR(static_cast<double>(reference->samples.size() * 2), static_cast<double>(bytes.size()), bytes.size() * 0.01);
    const auto& visemes = *answer.value;
    ASSERT_GT(visemes.size(), 10u);
    // One picture at 30 a second, about 33 ms, is how far a viseme may start from the closest
    // phoneme.
    const float frame = 1.0f / 30.0f;
    int spoken = 0;
    for (std::size_t i = 0; i < visemes.size(); ++i) {
        const auto& v = visemes[i];
        EXPECT_LE(v.Start, v.End);
        // Each viseme begins where the one before it ended, so the mouth has a shape at every
        // moment of the line.
        if (i > 0) {
            EXPECT_NEAR(v.Start, visemes[i - 1].End, 1e-4f);
        }
        float nearest = 1e9f;
        for (const auto& p : reference->phonemes) nearest = std::min(nearest, std::fabs(p.startMs / 1000.0f - v.Start));
        EXPECT_LE(nearest, frame) << "viseme " << i << " at " << v.Start;
        // 0 is silence, so this counts the mouth shapes that stand for sounds; a list made only of
        // pauses would not pass.
        if (v.Phoneme != 0) ++spoken;
    }
    EXPECT_GT(spoken, 15);
    EXPECT_NEAR(visemes.back().End, seconds, frame);
    fs::remove_all(folder);
}

TEST(SpeechEnginesTest, AFailedLineCallsBackOnceWithNothingAndWritesNoFile) {
    const fs::path folder = TempFolder("calyrafail");
    calyra::Engine* engine = calyra::CreateEngine("test");
    // After a failed activation the engine must not fall back to a voice that an earlier test left
    // active.
    calyra::ActivateVoice(engine, "xx-nowhere");
    Awaited<std::vector<calyra::Viseme>> answer;
    // A failure is told twice, by the return value and by an empty callback, so a caller should
    // act on only one of them.
    EXPECT_EQ(calyra::Speak(engine, "nothing", (folder / "x.raw").string(), [&](auto v) { answer.Set(std::move(v)); }), -1);
    ASSERT_TRUE(answer.Wait());
    EXPECT_TRUE(answer.value->empty());
    EXPECT_EQ(answer.calls, 1);
    EXPECT_FALSE(fs::exists(folder / "x.raw"));

    // Too long a text is refused rather than spoken for minutes.
    calyra::ActivateVoice(engine, "en-us");
    Awaited<std::vector<calyra::Viseme>> tooLong;
    // One byte over the limit, which is the shortest text that must be refused.
    calyra::Speak(engine, std::string(native::EspeakSpeech::MAX_TEXT_BYTES + 1, 'a'), (folder / "y.raw").string(),
                  [&](auto v) { tooLong.Set(std::move(v)); });
    ASSERT_TRUE(tooLong.Wait());
    EXPECT_TRUE(tooLong.value->empty());
    EXPECT_FALSE(fs::exists(folder / "y.raw"));
    fs::remove_all(folder);
}

// A line spoken into memory: its pieces on the engine's thread, then the end with its visemes,
// which reach the whole line; a failed line ends once with nothing.
TEST(SpeechEnginesTest, ALineSpokenIntoMemoryComesInPiecesAndThenItsEnd) {
    calyra::Engine* engine = calyra::CreateEngine("test");
    ASSERT_EQ(calyra::ActivateVoice(engine, "en-us"), 0);
    // Guards the samples and flags below, which the callbacks change on the engine's thread.
    std::mutex mutex;
    std::vector<std::int16_t> samples;
    std::size_t pieces = 0;
    bool pieceAfterEnd = false;
    bool ended = false;
    std::thread::id pieceThread;
    Awaited<std::pair<bool, std::vector<calyra::Viseme>>> end;
    ASSERT_EQ(calyra::SpeakToMemory(
                  engine, "Good morning, the weather is lovely.",
                  [&](const std::int16_t* s, std::size_t n) {
                      std::lock_guard lock(mutex);
                      // Once true it stays true, so a single late piece is remembered however many
                      // follow.
                      pieceAfterEnd = pieceAfterEnd || ended;
                      samples.insert(samples.end(), s, s + n);
                      ++pieces;
                      pieceThread = std::this_thread::get_id();
                  },
                  [&](bool spoken, std::vector<calyra::Viseme> visemes) {
                      {
                          // The lock covers only the flag and is released before Set takes the
                          // other mutex, so the two are never held together here.
                          std::lock_guard lock(mutex);
                          ended = true;
                      }
                      end.Set({spoken, std::move(visemes)});
                  }),
              0);
    ASSERT_TRUE(end.Wait());
    std::lock_guard lock(mutex);
    EXPECT_TRUE(end.value->first);
    EXPECT_FALSE(pieceAfterEnd);
    // Several pieces show that the sound arrives while the line is being made, not as one block at
    // its end.
    EXPECT_GT(pieces, 3u);
    EXPECT_EQ(pieceThread, end.thread);
    EXPECT_NE(end.thread, std::this_thread::get_id());
    const double seconds = static_cast<double>(samples.size()) / 22050.0;
    EXPECT_GT(seconds, 1.0);
    ASSERT_GT(end.value->second.size(), 10u);
    // 1/30 of a second is allowed between the last viseme's end and the length counted from the
    // samples.
    EXPECT_NEAR(end.value->second.back().End, seconds, 1.0 / 30.0);

    calyra::ActivateVoice(engine, "xx-nowhere");
    Awaited<std::pair<bool, std::vector<calyra::Viseme>>> failed;
    std::size_t failedPieces = 0;
    EXPECT_EQ(calyra::SpeakToMemory(
                  engine, "nothing", [&](const std::int16_t*, std::size_t) { ++failedPieces; },
                  [&](bool spoken, std::vector<calyra::Viseme> visemes) { failed.Set({spoken, std::move(visemes)}); }),
              -1);
    ASSERT_TRUE(failed.Wait());
    EXPECT_FALSE(failed.value->first);
    EXPECT_TRUE(failed.value->second.empty());
    EXPECT_EQ(failed.calls, 1);
    EXPECT_EQ(failedPieces, 0u);
}

TEST(SpeechEnginesTest, LinesSpokenBackToBackAnswerInOrderOnOneKeptThreadAndShutdownWaitsForThem) {
    const fs::path folder = TempFolder("calyraqueue");
    calyra::Engine* engine = calyra::CreateEngine("test");
    ASSERT_EQ(calyra::ActivateVoice(engine, "en-us"), 0);
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    constexpr int kLines = 3;
    for (int i = 0; i < kLines; ++i) {
        const fs::path out = folder / ("line" + std::to_string(i) + ".raw");
        // i and out are captured by value because the loop has moved on, or ended, by the time the
        // line is spoken. The vectors are captured by reference and outlive the callbacks, since
        // Shutdown waits for them.
        ASSERT_EQ(calyra::Speak(engine, "Line number " + std::to_string(i) + ".", out.string(),
                                [&, i, out](std::vector<calyra::Viseme> v) {
                                    std::lock_guard lock(mutex);
                                    EXPECT_FALSE(v.empty());
                                    EXPECT_TRUE(fs::exists(out));
                                    order.push_back(i);
                                    threads.push_back(std::this_thread::get_id());
                                }),
                  0);
    }
    // Returns once every line has called back.
    calyra::Shutdown(engine);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
        ASSERT_EQ(threads.size(), static_cast<std::size_t>(kLines));
        for (const auto& id : threads) {
            // All lines answer on one thread, which is not the caller's: the engine keeps its
            // thread and does not start one for each line.
            EXPECT_NE(id, std::this_thread::get_id());
            EXPECT_EQ(id, threads.front());
        }
    }
    Awaited<std::vector<calyra::Viseme>> afterShutdown;
    // After a shutdown the engine still answers as for any failed line: -1, one empty callback and
    // no file.
    EXPECT_EQ(calyra::Speak(engine, "late", (folder / "late.raw").string(), [&](auto v) { afterShutdown.Set(std::move(v)); }), -1);
    ASSERT_TRUE(afterShutdown.Wait());
    EXPECT_TRUE(afterShutdown.value->empty());
    EXPECT_FALSE(fs::exists(folder / "late.raw"));
    // Shutdown does not replace the engine object; asking for an engine gives the same pointer as
    // before.
    EXPECT_EQ(calyra::CreateEngine("again"), engine);
    fs::remove_all(folder);
}

// Gathers the five arguments of the service's callback into one value that Awaited can hold.
struct Completion {
    bool success = false;
    std::string path;
    int rate = 0;
    int format = 0;
    int channels = 0;
};

TEST(SpeechEnginesTest, TheDeviceServiceStartsLaterListsVoicesAndSpeaksAWav) {
    const fs::path folder = TempFolder("device");
    Awaited<bool> ready;
    native::NativeTtsService service([&](bool ok) { ready.Set(ok); });
    // Asked before start-up is done, the service gives an empty JSON list, so a caller can always
    // parse the answer.
    EXPECT_EQ(service.GetVoices(), "[]");
    ASSERT_TRUE(ready.Wait());
    EXPECT_TRUE(*ready.value);
    EXPECT_NE(ready.thread, std::this_thread::get_id());

    const engine::Json voices = engine::Json::parse(service.GetVoices());
    ASSERT_TRUE(voices.is_array());
    ASSERT_GT(voices.size(), 10u);
    bool hasUs = false;
    for (const auto& v : voices) {
        EXPECT_TRUE(v["name"].is_string());
        EXPECT_TRUE(v["language"].is_string());
        EXPECT_EQ(v["engine"], "espeak-ng");
        if (v["name"] == "en-us") {
            hasUs = true;
            EXPECT_EQ(v["language"], "en-US");
        }
    }
    EXPECT_TRUE(hasUs);

    Awaited<Completion> done;
    service.Speak("en-us", "Speaking from the device.", folder.string(),
                  [&](bool success, const std::string& path, int rate, int format, int channels) {
                      done.Set({success, path, rate, format, channels});
                  });
    ASSERT_TRUE(done.Wait());
    EXPECT_NE(done.thread, std::this_thread::get_id());
    const Completion& c = *done.value;
    ASSERT_TRUE(c.success);
    // The caller names only a folder; the service chooses the file's name and reports the full
    // path.
    EXPECT_EQ(fs::path(c.path).parent_path(), folder);
    EXPECT_EQ(c.rate, 22050);
    EXPECT_EQ(c.format, 2);
    EXPECT_EQ(c.channels, 1);
    const auto bytes = ReadAll(c.path);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_GT(Rms16(bytes, 44), 0.02);

    Awaited<Completion> failed;
    service.Speak("xx-nowhere", "No such voice.", folder.string(),
                  [&](bool success, const std::string& path, int rate, int format, int channels) {
                      failed.Set({success, path, rate, format, channels});
                  });
    ASSERT_TRUE(failed.Wait());
    // An unknown voice is reported through the same callback, once, with success false.
    EXPECT_FALSE(failed.value->success);
    EXPECT_EQ(failed.calls, 1);
    fs::remove_all(folder);
}

TEST(SpeechEnginesTest, AServiceThatNeverStartsCanStillBeDestroyed) {
    // No value means that start-up never comes. The setting is static, so it must be made before
    // the service is built and put back afterwards for the services that follow.
    native::NativeTtsService::SetStartUpDelay(std::nullopt);
    Awaited<bool> ready;
    {
        native::NativeTtsService service([&](bool ok) { ready.Set(ok); });
        // Longer than the 50 ms delay restored below, so a service that did start after all would
        // have shown itself.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(service.GetVoices(), "[]");
    }
    native::NativeTtsService::SetStartUpDelay(std::chrono::milliseconds(50));
    // Read after the service is gone: neither the wait nor the destruction may call back.
    EXPECT_FALSE(ready.value.has_value());
}

} // namespace
