// The ads controller over a fake network: its four calls, the flags its events keep, the show
// routines' answers and the reward event.
#include "platform/ads/AdController.h"
#include "platform/ads/NoAdIdWrapper.h"
#include "platform/ads/NoAdNetwork.h"

#include "host/startup/MainView.h"

#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Scene.h"
#include "viewkit/FakePage.h"
#include "viewkit/ViewKit.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Writes the commands it gets into calls as short texts, in order, and answers the availability
// queries from four switches the test sets. Queries and SetListener leave no entry, so the
// expected lists hold commands only. It raises no events: the tests play the network by calling
// the listener themselves.
class FakeAdNetwork : public IAdNetwork {
public:
    // The controller makes and owns the fake through its factory, so this pointer is how a test
    // reaches it. The destructor clears it only if no newer fake has taken its place.
    static inline FakeAdNetwork* last = nullptr;
    FakeAdNetwork() { last = this; }
    ~FakeAdNetwork() override {
        if (last == this) last = nullptr;
    }

    AdNetworkListener* listener = nullptr;
    std::vector<std::string> calls;
    bool rewarded = false, offerwall = false, interstitial = false, capped = false;

    void SetListener(AdNetworkListener* l) override { listener = l; }
    void SetUserId(const std::string& id) override { calls.push_back("user " + id); }
    void Init(const std::string& key, const std::vector<std::string>& units) override {
        std::string text = "init " + key;
        for (const std::string& u : units) text += " " + u;
        calls.push_back(text);
    }
    void OnApplicationPause(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
    bool IsRewardedVideoAvailable() override { return rewarded; }
    bool IsOfferwallAvailable() override { return offerwall; }
    bool IsInterstitialReady() override { return interstitial; }
    bool IsInterstitialPlacementCapped(const std::string&) override { return capped; }
    void LoadInterstitial() override { calls.push_back("load interstitial"); }
    void ShowRewardedVideo(const std::string& p) override { calls.push_back("show rewarded " + p); }
    void ShowOfferwall(const std::string& p) override { calls.push_back("show offerwall " + p); }
    void ShowInterstitial(const std::string& p) override { calls.push_back("show interstitial " + p); }
    void ValidateIntegration() override { calls.push_back("validate"); }
    void SetAdaptersDebug(bool on) override { calls.push_back(on ? "debug on" : "debug off"); }
};

// Calls back before GetAdIdentifier returns, so the promise is answered within the page's call.
class FixedAdId : public AdIdWrapper {
public:
    void GetAdIdentifier(Completion callback) override { callback(std::string("ad-id-42")); }
};

// Fills every field. The auction id differs between events, which shows whose info reached an
// answer; nullopt as revenue makes an ad of unknown revenue.
AdInfo SomeInfo(const std::string& auction, std::optional<double> revenue = 0.25) {
    AdInfo info;
    info.auctionId = auction;
    info.adUnit = "rewarded_video";
    info.country = "NO";
    info.ab = "A";
    info.segmentName = "seg";
    info.adNetwork = "net";
    info.instanceName = "inst";
    info.instanceId = "7";
    info.revenue = revenue;
    info.precision = "BID";
    info.encryptedCPM = "enc";
    return info;
}

viewkit::ViewKit::Options InProcess() {
    viewkit::ViewKit::Options o;
    o.serve = false;
    return o;
}

class Ads : public ::testing::Test {
protected:
    Ads() : kit(InProcess()), loop(scene), stepper(loop) {}
    void SetUp() override {
        kit.Start();
        // Set before the controller is added, because it consults the factories when it starts.
        // The return type is spelled out as the base pointer to match the factory's signature.
        AdController::CreateAdNetwork = [] { return std::unique_ptr<IAdNetwork>(new FakeAdNetwork); };
        AdController::CreateAdIdWrapper = [] { return std::unique_ptr<AdIdWrapper>(new FixedAdId); };
        view = scene.CreateObject("MainView")->AddComponent<MainView>();
        view->Init();
        view->CreateView("?q=1");
        // Gives the view at most 20 frames to come up, so a view that never does fails the
        // assertion below and does not hang the test.
        for (int i = 0; i < 20 && !view->viewCreated; ++i) Frame();
        ASSERT_NE(view->GetView(), nullptr);
        controller = scene.CreateObject("Controllers")->AddComponent<AdController>();
        controller->SetupViews(view, nullptr);
        // The controller has started by the end of this frame; only then is there a fake network
        // with a listener to look at.
        Frame();
        network = FakeAdNetwork::last;
        ASSERT_NE(network, nullptr);
        ASSERT_EQ(network->listener, controller);
        page = std::make_unique<viewkit::FakePage>(kit);
        page->OpenAndUpdate(*view->GetView());
        ASSERT_TRUE(page->IsReady());
    }
    // The page goes before the scene, and the kit is shut down last. The factories are static and
    // outlive the fixture, so they are cleared for whichever test runs next.
    void TearDown() override {
        page.reset();
        scene.DestroyAll();
        AdController::CreateAdNetwork = nullptr;
        AdController::CreateAdIdWrapper = nullptr;
        loop.Quit();
        kit.Shutdown();
    }
    void Frame() {
        stepper.Step(1);
        kit.Update();
    }
    // A bound method returns JSON text, so the result is parsed out of a string and its
    // jsPromiseId handed back for Answer. A call that fails is recorded as a test failure and
    // gives -1 without parsing.
    std::int64_t Call(const std::string& name, engine::Json args = engine::Json::array()) {
        const auto result = page->Call(name, std::move(args));
        EXPECT_TRUE(result.error.empty()) << result.error;
        if (!result.error.empty()) return -1;
        return engine::Json::parse(result.value.get<std::string>()).at("jsPromiseId").get<std::int64_t>();
    }
    // ("" when unanswered, else the event name, data); at most one answer is allowed.
    std::pair<std::string, engine::Json> Answer(std::int64_t id) {
        // One frame first, so that a routine whose flag has just been lowered can answer before
        // the events are read.
        Frame();
        std::pair<std::string, engine::Json> found;
        int count = 0;
        for (const auto& e : page->Events()) {
            // Other events, such as giveAdReward, are skipped, and so are answers to other
            // promises further down. The scan goes on after a match, so a second answer to the
            // same promise is counted.
            if (e.name != "_promiseResolved" && e.name != "_promiseRejected") continue;
            const engine::Json payload = engine::Json::parse(e.args.at(0).get<std::string>());
            if (payload.at("id").get<std::int64_t>() != id) continue;
            found = {e.name, payload.at("data")};
            ++count;
        }
        EXPECT_LE(count, 1) << "promise " << id << " answered twice";
        return found;
    }

    // Members are built in this order: loop takes scene and stepper takes loop, so moving one
    // above what it needs would hand over an object not yet built.
    viewkit::ViewKit kit;
    engine::Scene scene;
    engine::Loop loop;
    engine::FrameStepper stepper;
    MainView* view = nullptr;
    AdController* controller = nullptr;
    FakeAdNetwork* network = nullptr;
    std::unique_ptr<viewkit::FakePage> page;
};

using Answered = std::pair<std::string, engine::Json>;

TEST_F(Ads, InitializesOnceAndFollowsTheAvailabilityEvents) {
    // The test build setting is not production: the integration is checked.
    EXPECT_EQ(network->calls, (std::vector<std::string>{"validate", "debug on"}));
    // Drops the two entries made at start, so the list below holds only what InitializeAds causes.
    network->calls.clear();
    EXPECT_EQ(Answer(Call("InitializeAds", {"key-1", "user-1"})), (Answered{"_promiseResolved", {{"attStatus", "N/A"}, {"attShown", false}}}));
    EXPECT_EQ(Answer(Call("InitializeAds", {"key-2", "user-2"})).first, "_promiseResolved");
    // Two calls give two users and two loads but one init, with the first key; key-2 appears
    // nowhere.
    EXPECT_EQ(network->calls, (std::vector<std::string>{"user user-1", "init key-1 REWARDED_VIDEO OFFERWALL INTERSTITIAL",
                                                        "load interstitial", "user user-2", "load interstitial"}));

    // Asks through the page's call, not the controller's fields, so the binding and the answer are
    // tested with the flag.
    const auto can = [&](const char* type) { return Answer(Call("CanShowAd", {type})).second.at("canShowAd").get<bool>(); };
    EXPECT_FALSE(can("rewarded_ad"));
    const AdInfo info = SomeInfo("a1");
    network->listener->RewardedVideoAvailable(&info);
    network->listener->OfferwallAvailabilityChanged(true);
    network->listener->InterstitialReady(&info);
    EXPECT_TRUE(can("rewarded_ad"));
    EXPECT_TRUE(can("offerwall"));
    EXPECT_TRUE(can("interstitial_ad"));
    // An unknown type is answered with false, where ShowAd would reject it.
    EXPECT_FALSE(can("banner"));
    network->listener->RewardedVideoUnavailable();
    network->listener->OfferwallAvailabilityChanged(false);
    // No ShowAd was made here: the shown event alone takes the readiness away.
    network->listener->InterstitialShown(&info);
    EXPECT_FALSE(can("rewarded_ad"));
    EXPECT_FALSE(can("offerwall"));
    EXPECT_FALSE(can("interstitial_ad"));

    controller->OnApplicationPause(true);
    controller->OnApplicationPause(false);
    EXPECT_EQ(network->calls.back(), "resume");
}

TEST_F(Ads, ARewardedVideoRewardsThenAnswersWhenItCloses) {
    network->rewarded = true;
    const std::int64_t id = Call("ShowAd", {"Home", "rewarded_ad"});
    EXPECT_EQ(network->calls.back(), "show rewarded Home");
    EXPECT_TRUE(controller->isShowingRewardedAd);
    // Each Answer steps a frame, so the routine resumes with the flag still up and has to keep
    // waiting.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Answer(id).first, "") << "pending while the video shows";

    const AdInfo info = SomeInfo("a2");
    // Only the reward, with no close: the page must get giveAdReward now, while the promise stays
    // open as checked below.
    network->listener->RewardedVideoRewarded({"coins", 5, "Home"}, &info);
    const auto rewards = page->EventsNamed("giveAdReward");
    ASSERT_EQ(rewards.size(), 1u);
    const engine::Json reward = engine::Json::parse(rewards[0].args.at(0).get<std::string>());
    EXPECT_EQ(reward.at("rewardName"), "coins");
    EXPECT_EQ(reward.at("rewardAmount"), 5);
    EXPECT_EQ(reward.at("placementName"), "Home");
    EXPECT_EQ(reward.at("adInfo"), AdController::AdInfoObject(info));
    // Still unanswered, since a reward does not lower the showing flag.
    EXPECT_EQ(Answer(id).first, "");

    // Another auction id and no revenue, so the checks below tell the closing info from the one
    // the reward brought.
    const AdInfo closed = SomeInfo("a3", std::nullopt);
    network->listener->RewardedVideoClosed(&closed);
    const Answered answer = Answer(id);
    EXPECT_EQ(answer.first, "_promiseResolved");
    const engine::Json adInfo = answer.second.at("adInfo");
    EXPECT_EQ(adInfo.at("auctionID"), "a3");
    EXPECT_TRUE(adInfo.at("revenue").is_null());
    std::vector<std::string> keys;
    for (auto it = adInfo.begin(); it != adInfo.end(); ++it) keys.push_back(it.key());
    // Eleven keys although the revenue is missing, because it is sent as null and not left out.
    EXPECT_EQ(keys.size(), 11u);
}

TEST_F(Ads, FailedAndRefusedShows) {
    // A show that fails carries the network's error and ad info.
    network->rewarded = true;
    const std::int64_t failed = Call("ShowAd", {"P", "rewarded_ad"});
    const AdInfo info = SomeInfo("a4");
    // Stores the error and lowers the flag; the rejection itself comes from the routine in the
    // frame that Answer steps.
    network->listener->RewardedVideoShowFailed({509, "no fill"}, &info);
    const Answered a = Answer(failed);
    EXPECT_EQ(a.first, "_promiseRejected");
    EXPECT_EQ(a.second.at("error"), (engine::Json{{"code", 509}, {"description", "no fill"}}));
    EXPECT_EQ(a.second.at("adInfo").at("auctionID"), "a4");

    // The offerwall closes without error: an empty ad info.
    network->offerwall = true;
    const std::int64_t wall = Call("ShowAd", {"W", "offerwall"});
    // The event has no arguments, so the answer holds an empty adInfo and no error key.
    network->listener->OfferwallClosed();
    EXPECT_EQ(Answer(wall), (Answered{"_promiseResolved", {{"adInfo", engine::Json::object()}}}));

    // An interstitial loads the next one once closed.
    network->interstitial = true;
    const std::int64_t shown = Call("ShowAd", {"I", "interstitial_ad"});
    // Cleared by ShowRoutine as the show starts, before the network has reported anything.
    EXPECT_FALSE(controller->interstitialAdReady);
    network->listener->InterstitialClosed(&info);
    EXPECT_EQ(Answer(shown).first, "_promiseResolved");
    // The load is asked for by the routine after the close, not by the close event, so it is
    // checked after Answer has stepped a frame.
    EXPECT_EQ(network->calls.back(), "load interstitial");

    // Refusals, each at once.
    network->rewarded = network->offerwall = network->interstitial = false;
    // Cleared so that the list after the loop holds only what the refusals cause.
    network->calls.clear();
    const struct {
        const char* type;
        const char* error;
    } refused[] = {{"rewarded_ad", "No rewarded ad available"},
                   {"offerwall", "No offerwall available"},
                   {"interstitial_ad", "No interstitial ad available"},
                   {"banner", "Unsupported ad type: banner"}};
    for (const auto& r : refused) {
        EXPECT_EQ(Answer(Call("ShowAd", {"X", r.type})), (Answered{"_promiseRejected", {{"error", r.error}}})) << r.type;
    }
    // Four refusals, one load: the rewarded video, the offerwall and the unknown type ask the
    // network for nothing more.
    EXPECT_EQ(network->calls, std::vector<std::string>{"load interstitial"}) << "only the missing interstitial is loaded";
    // Ready and capped together, so the show is refused by the second condition alone. The count
    // stays at 1, the load left from the loop above.
    network->interstitial = network->capped = true;
    EXPECT_EQ(Answer(Call("ShowAd", {"X", "interstitial_ad"})).second.at("error"), "No interstitial ad available");
    EXPECT_EQ(network->calls.size(), 1u) << "a capped placement loads nothing";
}

TEST_F(Ads, AnAdThatNeverClosesFailsAfterTheTimeOut) {
    const auto saved = AdController::ShowTimeout;
    // Puts the deadline at the moment the show starts, so the routine fails on its first check
    // with no event from the network.
    AdController::ShowTimeout = std::chrono::milliseconds(0);
    network->rewarded = true;
    const std::int64_t id = Call("ShowAd", {"P", "rewarded_ad"});
    Frame();
    const Answered a = Answer(id);
    // Put back before the checks, as the limit is static and would carry over into later tests.
    AdController::ShowTimeout = saved;
    EXPECT_EQ(a.first, "_promiseRejected");
    // The code set by the controller itself, as the fake reported no error.
    EXPECT_EQ(a.second.at("error").at("code"), -1);
    // The routine lowers the flag on a time-out, which no event would do here.
    EXPECT_FALSE(controller->isShowingRewardedAd);
}

// Three sources in turn: a wrapper with an id, one without, and no wrapper. A missing id still
// resolves, with null; only a missing wrapper rejects, with an empty object.
TEST_F(Ads, TheAdvertiserId) {
    EXPECT_EQ(Answer(Call("GetAdvertiserId")), (Answered{"_promiseResolved", {{"advertiserId", "ad-id-42"}}}));
    controller->adIdWrapper = std::make_unique<NoAdIdWrapper>();
    EXPECT_EQ(Answer(Call("GetAdvertiserId")), (Answered{"_promiseResolved", {{"advertiserId", nullptr}}}));
    controller->adIdWrapper.reset();
    EXPECT_EQ(Answer(Call("GetAdvertiserId")), (Answered{"_promiseRejected", engine::Json::object()}));
}

} // namespace
} // namespace qv
