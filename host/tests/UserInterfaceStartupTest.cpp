// Start-up of the host: controllers in order, page binding order, the deep link, dropped events,
// the watchdog's restart, native callbacks from other threads, the splash, the locators and the
// audio output restarted for a playback session.
#include <chrono>
#include <future>
#include "UIHostTestSupport.h"
#include "host/platform/IMainActivity.h"
#include "platform/android/AndroidAudioManagement.h"
#include "platform/android/MainActivityBridge.h"

#include "host/startup/ApplicationEventServiceProvider.h"
#include "host/startup/CharacterCreatorService.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/startup/MicrophoneService.h"

#include "engine/AudioMixer.h"
#include "engine/Log.h"
#include "engine/MainThread.h"

#include <thread>
#include <typeinfo>

namespace qv {
namespace {

using testing::StartedHost;

// The same eight controllers, in the same order, as the type list in the first test below. The
// binding checks read their expected order from here, so a change of order has to be made in both
// places.
std::vector<InterfaceControllerBase*> ControllersInOrder(UserInterface& ui) {
    return {ui.previewController, ui.productsController, ui.thirdPartyController, ui.shareController,
            ui.manuscriptController, ui.characterCreatorController, ui.authController, ui.adController};
}

TEST_F(StartedHost, AddsTheControllersInOrderAndBindsThemAfterTheHost) {
    StartUntilView();
    // Components on the UI camera: the controllers appear in this order among the others.
    std::vector<const std::type_info*> seen;
    // The camera carries other components too, so the cast filters them out and only the relative
    // order of the controllers is compared.
    for (std::size_t i = 0; i < camera->ComponentCount(); ++i) {
        if (auto* c = dynamic_cast<InterfaceControllerBase*>(camera->GetComponentAt(i))) seen.push_back(&typeid(*c));
    }
    const std::vector<const std::type_info*> expected = {
        &typeid(PreviewController), &typeid(ProductsController), &typeid(ThirdPartyController),
        &typeid(ShareController), &typeid(ManuscriptController), &typeid(CharacterCreatorController),
        &typeid(AuthController), &typeid(AdController)};
    // A fatal check, because the loop below indexes seen by the length of expected.
    ASSERT_EQ(seen.size(), expected.size());
    // The type_info objects are compared by value through the pointers; the language does not
    // promise one address per type.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(*seen[i], *expected[i]) << i;

    for (InterfaceControllerBase* c : std::vector<InterfaceControllerBase*>{
             ui->shareController, ui->manuscriptController, ui->characterCreatorController}) {
        EXPECT_EQ(c->previewController, ui->previewController);
    }
    EXPECT_EQ(static_cast<ThirdPartyController*>(ui->thirdPartyController)->interceptURL, "qvui://UserInterface/");

    auto page = OpenPage();
    ASSERT_TRUE(page->IsReady());
    EXPECT_EQ(ui->ReadyCount(), 1);
    // The chain starts from the host's own order number, so the first controller must be bound
    // strictly after the host and each later one strictly after its neighbour. An equal number
    // fails as well.
    std::uint64_t previous = ui->LastReadyOrder();
    for (InterfaceControllerBase* c : ControllersInOrder(*ui)) {
        EXPECT_EQ(c->ReadyCount(), 1);
        EXPECT_GT(c->LastReadyOrder(), previous) << typeid(*c).name();
        previous = c->LastReadyOrder();
        EXPECT_EQ(c->mainView, mainView);
        EXPECT_EQ(c->modalView, modalView);
    }
}

// The page's calls need the saved characters as well as the catalogues: start-up waits for the
// listing the program installs, and lets the page's calls through only once it is there.
TEST_F(StartedHost, StartUpWaitsForTheStartUpDataBeforeItLetsThePageCallsThrough) {
    bool listed = false;
    // The hook is static and captures a local by reference. Withdraw is declared after that local
    // and so is destroyed before it, which clears the hook on every way out of the test while the
    // flag still exists.
    UserInterface::StartUpDataReady = [&listed] { return listed; };
    struct Withdraw {
        ~Withdraw() { UserInterface::StartUpDataReady = nullptr; }
    } withdraw;
    // Plenty of frames for a start-up that does not wait; the flag is still false, so finishing
    // here would mean the hook was not asked.
    Frames(40);
    EXPECT_FALSE(ui->ResourcesAndViewsDone()) << "start-up went on before the saved characters were listed";
    listed = true;
    StartUntilView();
}

TEST_F(StartedHost, FillsTheLocatorsAndEmptiesThemWhenDestroyed) {
    StartUntilView();
    EXPECT_EQ(ApplicationEventServiceProvider::ApplicationEventService(), ui->Hub());
    EXPECT_NE(MicrophoneService::Device(), nullptr);
    EXPECT_EQ(ContentServiceProvider::ContentDatabase(), camera->GetComponent<testing::TestContentCatalogue>());
    EXPECT_NE(CharacterCreatorService::ContentDatabase(), nullptr);
    // The locators are read straight after the call with no frame between, so they must be emptied
    // during the destruction itself.
    scene.DestroyImmediate(camera);
    EXPECT_EQ(ApplicationEventServiceProvider::ApplicationEventService(), nullptr);
    EXPECT_EQ(MicrophoneService::Device(), nullptr);
    EXPECT_EQ(ContentServiceProvider::ContentDatabase(), nullptr);
}

TEST_F(StartedHost, DropsEventsWithoutAPageAndDeliversTheDeepLinkAtUIInitialized) {
    // One frame is enough for the hub to exist, while there is still no view and no page to
    // receive anything.
    Frames(1);
    ASSERT_NE(ui->Hub(), nullptr);
    // Raised before the page opens: the engineStarted event itself is lost, but its link is kept
    // in deepLink and handed over later.
    ui->Hub()->EngineStartEvent("qvapp://open/42");
    ui->Hub()->MemoryWarningEvent(); // the lifecycle bridge has no page to tell
    StartUntilView();
    auto page = OpenPage();
    EXPECT_TRUE(page->EventsNamed("engineStarted").empty());
    EXPECT_TRUE(page->EventsNamed("receivedMemoryWarning").empty());
    EXPECT_EQ(ui->deepLink, "qvapp://open/42");

    // An empty error text means the page's call succeeded.
    ASSERT_TRUE(page->Call("UIInitialized").error.empty());
    EXPECT_TRUE(ui->isUIInitialized);
    auto links = page->EventsNamed("OpenDeepLink");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].args, engine::Json::array({"qvapp://open/42"}));

    // The fake page keeps the events it has received, so the second delivery brings the total to
    // two.
    page->Call("UIInitialized");
    EXPECT_EQ(page->EventsNamed("OpenDeepLink").size(), 2u) << "every UIInitialized delivers it";
}

TEST_F(StartedHost, AnAudioSessionChangeToPlaybackRestartsTheMixersOutput) {
    Frames(1);
    ASSERT_NE(ui->Hub(), nullptr);
    ASSERT_TRUE(engine::AudioMixer::Start({22050, 256, 16, engine::AudioOutput::Manual}));
    UserInterface::ResetAudio = &AndroidAudioManagement::ResetAudio;
    // Taken after the test's own Start, so the differences below count restarts only and do not
    // depend on what ran before.
    const std::uint64_t before = engine::AudioMixer::StartCount();
    ui->Hub()->AudioSessionChanged("playback");
    EXPECT_EQ(engine::AudioMixer::StartCount() - before, 1u);
    // A change to anything but playback must leave the output alone, so the difference stays at
    // one.
    ui->Hub()->AudioSessionChanged("record");
    EXPECT_EQ(engine::AudioMixer::StartCount() - before, 1u);
    // The restart has to reuse the running configuration; falling back to some default rate would
    // show here.
    EXPECT_EQ(engine::AudioMixer::CurrentConfig().sampleRate, 22050);
    UserInterface::ResetAudio = nullptr;
    ui->Hub()->AudioSessionChanged("playback"); // none installed: only logged
    EXPECT_EQ(engine::AudioMixer::StartCount() - before, 1u);
    // The mixer is reached through static functions and would otherwise keep running after this
    // test.
    engine::AudioMixer::Shutdown();
}

TEST_F(StartedHost, DeepLinkEventCarriesNullWhenNoneArrived) {
    StartUntilView();
    auto page = OpenPage();
    // The capture has to exist before the call whose log line it is to hold.
    engine::LogCapture log;
    page->Call("UIInitialized");
    auto links = page->EventsNamed("OpenDeepLink");
    ASSERT_EQ(links.size(), 1u);
    // With no link the event is still sent, with one argument that is null, not with an empty
    // argument list or an empty string.
    EXPECT_EQ(links[0].args, engine::Json::array({nullptr}));
    EXPECT_TRUE(log.Contains("UI initialized!"));
}

TEST_F(StartedHost, SplashIsRemovedAfterTheFirstRenderAfterUIInitializedAndNeverReturns) {
    StartUntilView();
    ASSERT_NE(ui->GetSplashScreen(), nullptr);
    auto page = OpenPage();
    // An open page and rendered frames are not enough to remove the splash; only UIInitialized
    // followed by a frame does it.
    Frames(2);
    EXPECT_NE(ui->GetSplashScreen(), nullptr);
    page->Call("UIInitialized");
    Frames(1);
    EXPECT_EQ(ui->GetSplashScreen(), nullptr);
    // A restart of the page must not bring the splash back, even after several frames.
    page->Call("RestartUI");
    Frames(3);
    EXPECT_EQ(ui->GetSplashScreen(), nullptr);
}

TEST_F(StartedHost, WatchdogRecreatesADeadViewAndRebinds) {
    StartUntilView();
    auto page = OpenPage();
    page->Call("UIInitialized");
    viewkit::View* first = mainView->GetView();
    // The id is copied now because the restart replaces the view. Afterwards the old pointer may
    // dangle, and a new view could even have the same address, so only ids are compared.
    const std::uint64_t firstId = first->Id();
    int restarted = 0;
    ui->Hub()->RecievedUIRestarted().Subscribe([&] { ++restarted; });

    page->Die();
    // The loop stops on the frame that reports the restart, so the flags below are seen in the
    // middle of it. The limit of 40 frames keeps a watchdog that never fires from hanging the
    // test.
    for (int i = 0; i < 40 && restarted == 0; ++i) Frames(1); // 0.5 s at 30 frames per second
    ASSERT_EQ(restarted, 1);
    EXPECT_TRUE(ui->isRestartingUI);
    EXPECT_FALSE(ui->isUIInitialized);
    // The replacement view is looked for only after further frames, not at the moment of the
    // restart event.
    Frames(2);
    ASSERT_NE(mainView->GetView(), nullptr);
    EXPECT_NE(mainView->GetView()->Id(), firstId);

    // While restarting the watchdog leaves the new, page-less view alone.
    Frames(30);
    EXPECT_EQ(restarted, 1);

    auto second = OpenPage();
    ASSERT_TRUE(second->IsReady());
    // The host and its controllers outlive the view and are bound again to the new page, so each
    // count goes from one to two.
    EXPECT_EQ(ui->ReadyCount(), 2);
    for (InterfaceControllerBase* c : ControllersInOrder(*ui)) EXPECT_EQ(c->ReadyCount(), 2);
    // The new page's UIInitialized ends the restarting state, and from here the watchdog guards
    // the page again.
    second->Call("UIInitialized");
    EXPECT_FALSE(ui->isRestartingUI);
    Frames(30);
    EXPECT_EQ(restarted, 1) << "a living page is not restarted";
}

TEST_F(StartedHost, WatchdogNeverRestartsAPageThatNeverInitialized) {
    StartUntilView();
    auto page = OpenPage();
    int restarted = 0;
    ui->Hub()->RecievedUIRestarted().Subscribe([&] { ++restarted; });
    page->Die();
    // At 30 frames per second this is 1.5 s, three times the 0.5 s after which an initialized page
    // would be restarted. The missing UIInitialized is the only thing that holds the watchdog
    // back.
    Frames(45);
    EXPECT_EQ(restarted, 0);
}

TEST_F(StartedHost, NativeCallbacksFromOtherThreadsReachTheHubOnTheMainThread) {
    // The program's activity bridge registers the native receivers when the host starts.
    MainActivityBridge bridge;
    // Withdraw is declared after the bridge, so the pointer is taken back before the bridge itself
    // is destroyed.
    IMainActivity::Provide(&bridge);
    struct Withdraw {
        ~Withdraw() { IMainActivity::Provide(nullptr); }
    } withdraw;
    // Raised before the hub exists: held, not lost.
    std::thread early([] { NativeEventHandler_RaiseEngineStart("qvapp://early"); });
    // Joining before start-up guarantees that the link was raised while there was no hub.
    early.join();
    StartUntilView();
    EXPECT_EQ(ui->deepLink, "qvapp://early");
    auto page = OpenPage();

    std::vector<bool> onMain;
    // Records the thread of each delivery, so the checks below cover both how often the handler
    // ran and where.
    ui->Hub()->RecievedEnteredBackground().Subscribe([&] { onMain.push_back(engine::MainThread::IsMainThread()); });
    std::thread a([] { NativeEventHandler_RaiseEnteredBackground(); });
    std::thread b([] { NativeEventHandler_RaiseConfigChanged("wrongWinSize", 10, 20); });
    a.join();
    b.join();
    // Both threads have finished but no frame has run, so an empty list shows that the events were
    // queued and not delivered directly.
    EXPECT_TRUE(onMain.empty()) << "nothing runs on the raising threads";
    Frames(2);
    EXPECT_EQ(onMain, std::vector<bool>{true});
    EXPECT_EQ(page->EventsNamed("applicationEnteredBackground").size(), 1u);
    // The config change named wrongWinSize locks the page's interface; the one named other, raised
    // further down, unlocks it.
    EXPECT_EQ(page->EventsNamed("LockUI").size(), 1u);

    std::thread c([] {
        NativeEventHandler_RaiseEnteredForeground();
        NativeEventHandler_RaiseBackButton();
        NativeEventHandler_RaiseConfigChanged("other", 1, 1);
        NativeEventHandler_RaiseOpenDeepLink("qvapp://later");
    });
    c.join();
    Frames(2);
    EXPECT_EQ(page->EventsNamed("applicationEnteredForeground").size(), 1u);
    EXPECT_EQ(page->EventsNamed("BackButtonPressed").size(), 1u);
    EXPECT_EQ(page->EventsNamed("UnlockUI").size(), 1u);
    auto links = page->EventsNamed("OpenDeepLink");
    // This page never calls UIInitialized, so the early link is not sent to it. The single event
    // is the later link, which goes to an open page at once.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].args, engine::Json::array({"qvapp://later"}));
}

TEST_F(StartedHost, QueryStringIsBuiltOnceAndKeptForRestarts) {
    StartUntilView();
    const std::string query = ui->queryParameters;
    // A search from the back limited to position 0 can match only at the start, so this is a test
    // for the prefix.
    ASSERT_EQ(query.rfind("?appVersion=", 0), 0u);
    EXPECT_EQ(mainView->LocalAppUrl, "qvui://UserInterface/desktopWindows.html" + query);
    auto page = OpenPage();
    // The string is compared with the copy taken before the restart; building it again with any
    // changed value would show here.
    page->Call("RestartUI");
    Frames(3);
    EXPECT_EQ(ui->queryParameters, query);
    EXPECT_EQ(mainView->LocalAppUrl, "qvui://UserInterface/desktopWindows.html" + query);
}

TEST_F(StartedHost, ServesThePageFolderOnceProcessingStarted) {
    StartUntilView();
    // The page asks for resources through the kit directly, so no page has to be opened in the
    // view.
    viewkit::FakePage page(kit);
    // Page files are answered in the resource server's frame passes, so frames run while we wait.
    auto fetch = [&](const std::string& url) {
        auto pending = page.RequestResource(url);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Each round waits at most 5 ms and then steps one frame, since blocking on the future
        // alone would stop the frames that produce the answer. The deadline bounds the whole wait.
        while (pending.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < deadline) {
            stepper.Step(1);
        }
        // The loop ends on an answer or on the deadline, and get() would block without an answer.
        // ADD_FAILURE is used because a fatal assertion cannot return from a lambda that yields a
        // value.
        if (pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ADD_FAILURE() << url << " was not answered";
            return viewkit::ResourceAnswer{};
        }
        return pending.get();
    };
    // The query part must not take part in the file lookup.
    auto answer = fetch("qvui://UserInterface/desktopWindows.html?x=1");
    EXPECT_TRUE(answer.success) << "the build's page file is served from the page folder";
    EXPECT_EQ(answer.mimeType, "text/html");
    // A path that climbs out of the page folder is answered too, but without success.
    EXPECT_FALSE(fetch("qvui://UserInterface/../outside.txt").success);
}

TEST_F(StartedHost, DestroysTheMicrophoneWhenTheApplicationQuits) {
    StartUntilView();
    ASSERT_NE(MicrophoneService::Device(), nullptr);
    // The counter is static and shared by all tests, so only the difference counts.
    const int destroyedBefore = testing::FakeMicrophoneDevice::destroyed;
    loop.Quit();
    EXPECT_EQ(testing::FakeMicrophoneDevice::destroyed, destroyedBefore + 1);
    EXPECT_EQ(MicrophoneService::Device(), nullptr);
}

TEST_F(StartedHost, ReportsAMissingMicrophoneDeviceAtStartUp) {
    UserInterface::CreateMicrophoneDevice = nullptr;
    engine::LogCapture log;
    // Start-up still reaches the view without a device; the lack is logged and the locator stays
    // empty.
    StartUntilView();
    EXPECT_EQ(MicrophoneService::Device(), nullptr);
    EXPECT_TRUE(log.Contains("no microphone device is installed"));
}

} // namespace
} // namespace qv
