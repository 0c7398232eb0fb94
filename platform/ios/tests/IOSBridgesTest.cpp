// The phone's bridges: receivers reach the hub on the main thread (or are dropped without one),
// and native answers find their completions by id.
#include "platform/ios/AppControllerWrappers.h"
#include "platform/ios/AssetSaveWrappers.h"
#include "platform/ios/IOSAuthWrapper.h"
#include "platform/ios/MicrophoneWrappers.h"
#include "platform/ios/iOSAdIdWrapper.h"
#include "platform/ios/IOSNativeTTSWrapper.h"
#include "platform/ios/iOSMuxer.h"
#include "platform/ios/iOSRemoteConfig.h"

#include "host/events/ApplicationEventHandler.h"
#include "host/startup/ApplicationEventServiceProvider.h"
#include "native/CallbackQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace qv {
namespace {

// Gives each test a hub of its own and starts and ends with an empty queue, since the queue and
// the hub provider outlive the test.
class Receivers : public ::testing::Test {
protected:
    void SetUp() override { native::CallbackQueue::Shared().Clear(); }
    void TearDown() override {
        // The provider was given a plain pointer to the hub member, which dies with the fixture,
        // so it has to be withdrawn first.
        ApplicationEventServiceProvider::ProvideApplicationEventService(nullptr);
        native::CallbackQueue::Shared().Clear();
    }
    ApplicationEventHandler hub;
};

TEST_F(Receivers, ReachTheHubOnTheMainThreadInOrder) {
    ApplicationEventServiceProvider::ProvideApplicationEventService(&hub);
    std::vector<std::string> seen;
    hub.DownloadStartedEvent().Subscribe([&](const std::string& id) { seen.push_back("started " + id); });
    hub.DownloadWroteDataEvent().Subscribe([&](const std::string& id, float p) {
        // The progress 0.5 becomes 0.5 * 100 = 50, logged as "wrote scene.a 50".
        seen.push_back("wrote " + id + " " + std::to_string(static_cast<int>(p * 100)));
    });
    hub.DownloadsHaveBeenReconciledEvent().Subscribe([&](const std::string& json) { seen.push_back("reconciled " + json); });
    hub.RecievedEnteredForeground().Subscribe([&] { seen.push_back("foreground"); });
    // Plays the native side: the receivers are called from a thread that is not the one that
    // drains the queue.
    std::thread native([] {
        AppControllerWrappers::DownloadStarted("scene.a");
        AppControllerWrappers::DownloadWroteData("scene.a", 0.5f);
        AppControllerWrappers::QuorvaneEnteredForeground();
        AppControllerWrappers::DownloadsReconciled("{}");
    });
    // Joined before the list is read, so the emptiness checked next shows that the calls were
    // queued, not that the thread was slow.
    native.join();
    EXPECT_TRUE(seen.empty()) << "nothing runs on the native thread";
    // Runs the four tasks on this thread, in the order they were posted.
    native::CallbackQueue::Shared().Drain();
    EXPECT_EQ(seen, (std::vector<std::string>{"started scene.a", "wrote scene.a 50", "foreground", "reconciled {}"}));

    // Without a hub the calls are dropped.
    ApplicationEventServiceProvider::ProvideApplicationEventService(nullptr);
    // The call is still posted; it is dropped during the drain, when no hub is found, so the list
    // stays at four.
    AppControllerWrappers::DownloadStarted("scene.b");
    native::CallbackQueue::Shared().Drain();
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(AppControllerWrappers::GetUserLocale(), "en-US");
    EXPECT_EQ(AppControllerWrappers::GetNotificationSetting(), 0u);
}

// The asset id alone is the key. The share of "film-1" replaces its save although the operations
// differ, which leaves two entries: "film-1" and "text-1".
TEST(CallbackTables, AssetSavesKeepTheLastCompletionPerAsset) {
    // The table is static, so entries from an earlier test would spoil the counts.
    AssetSaveWrappers::Clear();
    std::vector<std::string> heard;
    AssetSaveWrappers::SaveVideo("film-1", "/tmp/f.mp4", "Film", [&](FileHandlerStatus, const std::string&) { heard.push_back("first"); });
    AssetSaveWrappers::ShareVideo("film-1", "/tmp/f.mp4", [&](FileHandlerStatus s, const std::string& json) {
        heard.push_back(std::string(s == FileHandlerStatus::Success ? "success " : "failure ") + json);
    });
    AssetSaveWrappers::ShareText("text-1", "hi", "subject", [&](FileHandlerStatus s, const std::string&) {
        heard.push_back(s == FileHandlerStatus::Failure ? "text failed" : "text?");
    });
    EXPECT_EQ(AssetSaveWrappers::Pending(), 2u);
    AssetSaveWrappers::AssetSavedCallback("film-1", "{\"ok\":1}", true);
    AssetSaveWrappers::AssetSavedCallback("film-1", "{}", true); // none left: only a warning
    AssetSaveWrappers::AssetSavedCallback("nobody", "{}", true);
    // A false status still uses up the entry; it reaches the completion as Failure.
    AssetSaveWrappers::AssetSavedCallback("text-1", "{}", false);
    // "first" is missing because the replaced completion is dropped without being called.
    EXPECT_EQ(heard, (std::vector<std::string>{"success {\"ok\":1}", "text failed"}));
    EXPECT_EQ(AssetSaveWrappers::Pending(), 0u);
}

TEST(CallbackTables, SignInAdIdAndMicrophone) {
    std::vector<std::pair<bool, engine::Json>> results;
    // Put straight into the table, because the sign-in requests themselves register nothing.
    IOSAuthWrapper::callbacks["cb-1"] = [&](bool ok, const engine::Json& r) { results.emplace_back(ok, r); };
    IOSAuthWrapper::callbacks["cb-2"] = [&](bool ok, const engine::Json& r) { results.emplace_back(ok, r); };
    IOSAuthWrapper::authCallback("cb-1", R"({"status":"success","id_token":"t"})");
    // The first answer used up "cb-1", so this one finds no completion and can't add a third
    // result.
    IOSAuthWrapper::authCallback("cb-1", R"({"status":"success"})");
    // Text that doesn't parse still answers its completion, with a failure object in place of the
    // result.
    IOSAuthWrapper::authCallback("cb-2", "not json");
    IOSAuthWrapper::authCallback("unknown", "{}");
    // Four answers give two results: the repeated one and the unknown id are ignored. The
    // assertion also guards the indexing below.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].first);
    EXPECT_EQ(results[0].second.at("id_token"), "t");
    EXPECT_FALSE(results[1].first);
    EXPECT_EQ(results[1].second.at("status"), "failure");
    EXPECT_TRUE(IOSAuthWrapper::callbacks.empty());

    bool called = false;
    // The wrapper is a temporary that lives only for this statement, which is enough because the
    // callback runs inside the call.
    iOSAdIdWrapper().GetAdIdentifier([&](const std::optional<std::string>& id) {
        called = true;
        EXPECT_FALSE(id.has_value());
    });
    EXPECT_TRUE(called) << "answered at once";

    std::vector<bool> access;
    MicrophoneWrappers::RequestMicrophoneAccess([&](bool granted) { access.push_back(granted); });
    MicrophoneWrappers::NativeCallback(true);
    // Unlike the tables keyed by id, an answer here doesn't use up the callback, so the second one
    // is heard as well.
    MicrophoneWrappers::NativeCallback(false);
    EXPECT_EQ(access, (std::vector<bool>{true, false})) << "the callback stays stored";
    // The stored callback is static and refers to the local list, so it must go before the list
    // does.
    MicrophoneWrappers::MicrophoneAccessCallback = nullptr;
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Both tables follow the same rule: an answer removes its entry, and a repeated or unknown id does
// nothing.
TEST(CallbackTables, SpeechAndRemoteValuesFindTheirCompletionsById) {
    IOSNativeTTSWrapper tts;
    EXPECT_TRUE(tts.IsInitialized());
    EXPECT_TRUE(tts.ListVoices().empty());
    std::vector<std::string> spoken;
    tts.Speak("Hello", "voice", "/tmp", [&](bool ok, const std::string& path, int rate, int format, int channels) {
        // std::to_string turns the bool into "1", so the full line reads "1 /tmp/a.wav 22050 1 1".
        spoken.push_back(std::to_string(ok) + " " + path + " " + std::to_string(rate) + " " + std::to_string(format) + " " +
                         std::to_string(channels));
    });
    // Copied now, because the next Speak overwrites the id.
    const std::string first = IOSNativeTTSWrapper::lastCallbackId;
    tts.Speak("Again", "voice", "/tmp", [&](bool, const std::string&, int, int, int) { spoken.push_back("second"); });
    EXPECT_NE(IOSNativeTTSWrapper::lastCallbackId, first);
    IOSNativeTTSWrapper::TTSCallback(first, true, "/tmp/a.wav", 22050, 1, 1);
    IOSNativeTTSWrapper::TTSCallback(first, true, "/tmp/a.wav", 22050, 1, 1);
    IOSNativeTTSWrapper::TTSCallback("unknown", true, "", 0, 0, 0);
    EXPECT_EQ(spoken, std::vector<std::string>{"1 /tmp/a.wav 22050 1 1"});
    // The second request never got an answer, so its listener still waits.
    EXPECT_EQ(IOSNativeTTSWrapper::callbacks.size(), 1u);
    // That listener refers to a local list and the table outlives this test, so it is removed
    // here.
    IOSNativeTTSWrapper::callbacks.clear();

    std::vector<std::string> values;
    // Filled in directly, because GetConfigValue stores no callback.
    iOSRemoteConfig::callbacks["k"] = [&](const std::string& v) { values.push_back(v); };
    iOSRemoteConfig::ConfigCallback("k", "on");
    iOSRemoteConfig::ConfigCallback("k", "again");
    EXPECT_EQ(values, std::vector<std::string>{"on"});
}

// Runs an invalid and a valid muxer. Each must be done after a single step, as no native answer
// ever comes to end a wait.
TEST(Muxer, EndsInItsFirstStepValidOrNot) {
    // The process id keeps test runs that overlap in separate folders.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qv-muxer-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "a.mp4") << "a";
    std::ofstream(folder / "out.mp4") << "old";

    iOSMuxer missing;
    missing.AddVideoFile(0, (folder / "a.mp4").string());
    // The first file is kept, yet this missing one is enough to make the muxer invalid.
    missing.AddVideoFile(1, (folder / "gone.mp4").string());
    EXPECT_FALSE(missing.IsValid());
    engine::Routine run = missing.Start((folder / "out.mp4").string());
    run.Step();
    EXPECT_TRUE(run.Done());
    EXPECT_FALSE(std::filesystem::exists(folder / "out.mp4")) << "the old output goes";

    iOSMuxer muxer;
    // The newest muxer takes over the shared pointer even though the earlier one is still alive.
    EXPECT_EQ(iOSMuxer::Instance, &muxer);
    muxer.AddVideoFile(0, (folder / "a.mp4").string());
    // The index is already taken, so this adds nothing and the muxer stays valid with one file.
    muxer.AddVideoFile(0, (folder / "a.mp4").string());
    EXPECT_TRUE(muxer.IsValid());
    EXPECT_EQ(muxer.videoFiles.size(), 1u);
    // The earlier run already removed the output, so this also covers a run with nothing to
    // delete.
    engine::Routine valid = muxer.Start((folder / "out.mp4").string());
    valid.Step();
    EXPECT_TRUE(valid.Done());
    // The valid run clears the pointer itself, before the muxer is destroyed.
    EXPECT_EQ(iOSMuxer::Instance, nullptr);
    iOSMuxer::MuxingCompletedCallback("x", "{}", true); // no muxer: only logged
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace qv
