/*
 * Exercises the wrapper against the real speech helper and a few system programs, so it needs a
 * system with those programs. The wrapper works on its own threads and delivers through the shared
 * callback queue; the test thread plays the main thread by draining that queue until the expected
 * state is seen. The static functions for running a program and reading a listing are checked
 * directly, without the queue.
 */
#include "platform/desktop/WindowsNativeTTSWrapper.h"

#include "engine/Guid.h"
#include "native/CallbackQueue.h"
#include "native/EspeakSpeech.h"
#include "native/MonoWavReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Drains the shared callback queue until done() or the time is up.
template <class F>
bool DrainUntil(F done, std::chrono::milliseconds limit = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so a state already reached returns true without
    // draining anything.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        native::CallbackQueue::Shared().Drain();
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(WindowsNativeTTSWrapper, TheHelperListsVoicesAndItsLineIsReadBack) {
    // No wake-up is wanted, because DrainUntil polls the queue itself.
    native::CallbackQueue::Shared().SetWakeUp(nullptr);
    WindowsNativeTTSWrapper wrapper(QV_SPEECH_HELPER);
    EXPECT_EQ(wrapper.processPath(), QV_SPEECH_HELPER);
    // Holds even if the helper has already finished: its result stays in the queue until this
    // thread drains it.
    EXPECT_FALSE(wrapper.IsInitialized()) << "the listing arrives on the main thread";
    ASSERT_TRUE(DrainUntil([&] { return wrapper.IsInitialized(); }));
    const std::vector<VoiceInfo> voices = wrapper.ListVoices();
    ASSERT_FALSE(voices.empty());
    const auto english = std::find_if(voices.begin(), voices.end(), [](const VoiceInfo& v) { return v.voiceId() == "en-us"; });
    // An assertion and not an expectation, because the iterator is dereferenced from here on.
    ASSERT_NE(english, voices.end());
    EXPECT_EQ(english->engineName(), "Calyra");
    EXPECT_EQ(english->language(), "en-us");

    const fs::path folder = fs::temp_directory_path() / ("helper-" + engine::Guid::NewGuid().ToString('N'));
    fs::create_directories(folder);
    struct Result {
        bool success = false;
        std::string path;
        int rate = 0, format = 0, channels = 0;
        bool onMainThread = false;
    };
    // Empty means "no answer yet", which keeps a reported failure apart from a line still being
    // spoken.
    std::optional<Result> result;
    const auto mainThread = std::this_thread::get_id();
    // The quotes and the backslash must reach the helper as part of one argument.
    wrapper.Speak("She said \"good morning\" \\ and left.", english->voiceId(), folder.string(),
                  [&](bool success, const std::string& path, int rate, int format, int channels) {
                      // The thread is compared inside the listener, since only there is it known
                      // who made the call.
                      result = Result{success, path, rate, format, channels, std::this_thread::get_id() == mainThread};
                  });
    ASSERT_TRUE(DrainUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->success);
    EXPECT_TRUE(result->onMainThread);
    EXPECT_EQ(fs::path(result->path).parent_path(), folder);
    EXPECT_EQ(fs::path(result->path).extension(), ".wav");
    EXPECT_EQ(result->rate, native::EspeakSpeech::SampleRate()) << "the rate of the audio written";
    EXPECT_NE(result->rate, 22500);
    EXPECT_EQ(result->format, 2);
    EXPECT_EQ(result->channels, 1);
    std::string error;
    const auto sound = native::MonoWavReader::Read(result->path, error);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->rate, result->rate);
    // With one channel, rate / 2 samples last half a second; at a rate of 22050 that is 11025
    // samples.
    EXPECT_GT(sound->samples.size(), static_cast<std::size_t>(sound->rate / 2)) << "half a second or more of speech";

    // An unknown voice: the helper says why, and the line fails.
    result.reset();
    wrapper.Speak("Hello", "no-such-voice", folder.string(), [&](bool success, const std::string& path, int rate, int, int) {
        result = Result{success, path, rate, 0, 0, true};
    });
    // Works only because the earlier result was cleared; otherwise the wait would end at once on
    // the first line's success.
    ASSERT_TRUE(DrainUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->success);
    EXPECT_FALSE(result->path.empty()) << "the file name is still reported";
    fs::remove_all(folder);
}

TEST(WindowsNativeTTSWrapper, AHelperThatDoesNotRunIsNeverReady) {
    WindowsNativeTTSWrapper wrapper("/nonexistent/quorvane-speech");
    // Gives the worker time to fail and post its result, so that the drain below has something to
    // deliver and the wrapper is seen to stay uninitialised after it.
    std::this_thread::sleep_for(100ms);
    native::CallbackQueue::Shared().Drain();
    EXPECT_FALSE(wrapper.IsInitialized());
    EXPECT_TRUE(wrapper.ListVoices().empty());
}

TEST(WindowsNativeTTSWrapper, ArgumentsReachTheProgramUnchangedWithoutAShell) {
    // A shell would expand or split nearly every part of this text; echo must print it back as it
    // is, plus its own newline.
    const std::string line = "say \"hi\" \\ $(rm -rf /) `x` 'q' ; |";
    EXPECT_EQ(WindowsNativeTTSWrapper::RunAndRead({"/bin/echo", line}, 10s), line + "\n");
    // A program that ran and printed nothing gives an empty string, while nullopt is kept for one
    // that did not start or was ended, as in the two checks below.
    EXPECT_EQ(WindowsNativeTTSWrapper::RunAndRead({"/bin/sh", "-c", "exit 3"}, 10s), "") << "an exit code still gives its output";
    EXPECT_EQ(WindowsNativeTTSWrapper::RunAndRead({"/bin/sleep", "5"}, 200ms), std::nullopt) << "ended when out of time";
    EXPECT_EQ(WindowsNativeTTSWrapper::RunAndRead({"/nonexistent"}, 1s), std::nullopt);
}

TEST(WindowsNativeTTSWrapper, ListingOutputs) {
    // Reduces each voice to "id/gender", so a whole listing compares as a list of strings.
    const auto ids = [](const std::optional<std::string>& output) {
        std::vector<std::string> found;
        for (const VoiceInfo& v : WindowsNativeTTSWrapper::ParseListing(output)) found.push_back(v.voiceId() + "/" + v.gender());
        return found;
    };
    EXPECT_EQ(ids(std::string("@return:[{\"name\":\"en-us\",\"gender\":\"female\"}]\n")), std::vector<std::string>{"en-us/female"});
    // A voice without a gender becomes "neutral", and an entry without a name is kept with an
    // empty id; the language does not stand in for it.
    EXPECT_EQ(ids(std::string("[{\"name\":\"de\"},{\"language\":\"fr\"}]")), (std::vector<std::string>{"de/neutral", "/neutral"}));
    EXPECT_TRUE(ids(std::string("")).empty());
    EXPECT_TRUE(ids(std::nullopt).empty());
    EXPECT_TRUE(ids(std::string("@return:{\"name\":\"en\"}")).empty()) << "not an array";
    EXPECT_TRUE(ids(std::string("garbage")).empty());
}

} // namespace
} // namespace qv
