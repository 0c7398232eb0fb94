/*
 * Binds four calls for the page, each of which returns the JSON text of a promise. Start registers
 * the controller as the network's listener; from then on the network's events write a flag, an
 * error and an ad info per kind of ad, and ShowRoutine looks at the flag once a frame. ShowAd asks
 * the network whether it can show, starts that routine and returns without waiting for the ad. The
 * events that end an ad only store its outcome; the routine sends the answer. Rewards go another
 * way, as an event sent to the page without waiting for the show to end.
 */
#include "platform/ads/AdController.h"

#include "platform/ads/NoAdIdWrapper.h"
#include "platform/ads/NoAdNetwork.h"

#include "host/platform/BuildSetting.h"
#include "host/platform/QuorvaneBuildSettings.h"
#include "host/startup/IScriptEventSink.h"
#include "host/startup/MainView.h"

#include "engine/Log.h"

#include <algorithm>
#include <cctype>

namespace qv {
namespace {

// Copies the record, because ShowRoutine reads it in a later frame, after the event has returned.
// Null gives nullopt, which also replaces an info kept earlier.
std::optional<AdInfo> Kept(const AdInfo* info) { return info ? std::optional<AdInfo>(*info) : std::nullopt; }

std::string Lower(std::string text) {
    // tolower is undefined for negative values other than EOF and char may be signed, hence the
    // unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// Makes the network on first use, so a pause that comes before Start still finds one. An unset
// factory and a factory that returns null both end in NoAdNetwork, so there is always an object to
// refer to. Once a network exists, changing the factory has no effect.
IAdNetwork& AdController::Network() {
    if (!network) {
        if (CreateAdNetwork) network = CreateAdNetwork();
        if (!network) network = std::make_unique<NoAdNetwork>();
    }
    return *network;
}

void AdController::Start() {
    // Registered before the steps below, so that events they raise already reach the controller.
    Network().SetListener(this);
    const std::shared_ptr<QuorvaneBuildSettings> settings = QuorvaneBuildSettings::Load();
    const BuildSetting* active = settings ? settings->GetActiveBuildSetting() : nullptr;
    if (!active) {
        engine::Log::Warning("AdController: no build setting; the ad network's integration is not checked");
    } else if (Lower(active->QuorvaneEnvironment) != "production") {
        // The environment is compared in lower case: "Production" becomes "production" and skips
        // these two calls, while "Staging" runs them.
        Network().ValidateIntegration();
        Network().SetAdaptersDebug(true);
    }
    // Until this has run, GetAdvertiserId rejects; with the fallback in place it resolves with a
    // null id instead.
    if (CreateAdIdWrapper) adIdWrapper = CreateAdIdWrapper();
    if (!adIdWrapper) adIdWrapper = std::make_unique<NoAdIdWrapper>();
}

void AdController::OnDestroy() {
    // Read directly, since Network() would create a network only to detach from it. Detaching
    // keeps events away from a controller that is being torn down.
    if (network) network->SetListener(nullptr);
}

void AdController::OnApplicationPause(bool paused) { Network().OnApplicationPause(paused); }

// The arguments are ignored, so the same four names are bound whenever this runs; without a main
// view there is nothing to bind to.
void AdController::OnReadyForBindings(std::int64_t, const std::string&, bool) {
    if (!mainView) return;
    mainView->BindFunc("InitializeAds", [this](const std::string& appKey, const std::string& userId) {
        return InitializeAds(appKey, userId);
    });
    mainView->BindFunc("CanShowAd", [this](const std::string& adType) { return CanShowAd(adType); });
    mainView->BindFunc("ShowAd", [this](const std::string& placementId, const std::string& adType) {
        return ShowAd(placementId, adType);
    });
    mainView->BindFunc("GetAdvertiserId", [this] { return GetAdvertiserId(); });
}

engine::Json AdController::AdInfoObject(const std::optional<AdInfo>& info) {
    engine::Json object = engine::Json::object();
    if (!info) return object;
    // The keys are the page's spelling and can differ from the field names: auctionId goes out as
    // "auctionID".
    object["auctionID"] = info->auctionId;
    object["adUnit"] = info->adUnit;
    object["country"] = info->country;
    object["ab"] = info->ab;
    object["segmentName"] = info->segmentName;
    object["adNetwork"] = info->adNetwork;
    object["instanceName"] = info->instanceName;
    object["instanceId"] = info->instanceId;
    // An unknown revenue is sent as null, not 0, so the page can tell it from an ad that earned
    // nothing. The key is present in both cases.
    object["revenue"] = info->revenue ? engine::Json(*info->revenue) : engine::Json(nullptr);
    object["precision"] = info->precision;
    object["encryptedCPM"] = info->encryptedCPM;
    return object;
}

// May be called again. With ("key-1", "user-1") and then ("key-2", "user-2"), the network gets
// both user ids and two interstitial loads, but only key-1 reaches Init.
std::string AdController::InitializeAds(const std::string& appKey, const std::string& userId) {
    JSPromise promise(mainView ? mainView->GetUIViewWrapper() : nullptr);
    // Set ahead of Init, so the user is known when the network starts, and on repeated calls too,
    // so that a changed user gets through.
    Network().SetUserId(userId);
    if (!isInitialized) {
        Network().Init(appKey, {IAdNetwork::REWARDED_VIDEO, IAdNetwork::OFFERWALL, IAdNetwork::INTERSTITIAL});
        isInitialized = true;
    }
    Network().LoadInterstitial();
    // A constant answer: it neither waits for the network to finish starting nor tells whether the
    // load worked.
    promise.Resolve(engine::Json{{"attStatus", "N/A"}, {"attShown", false}});
    return promise.ToJsonString();
}

// Answers from the flags, while ShowAd asks the network itself, so the two can differ for a time:
// a rewarded video that is available but not yet announced by an event gives false here and can
// still be shown. An unknown type resolves with false and is not rejected.
std::string AdController::CanShowAd(const std::string& adType) {
    JSPromise promise(mainView ? mainView->GetUIViewWrapper() : nullptr);
    bool value = false;
    if (adType == REWARDED_AD_TYPE) {
        value = canShowRewardedAd;
    } else if (adType == OFFERWALL_AD_TYPE) {
        value = canShowOfferwall;
    } else if (adType == INTERSTITIAL_AD_TYPE) {
        value = interstitialAdReady;
    }
    promise.Resolve(engine::Json{{"canShowAd", value}});
    return promise.ToJsonString();
}

std::string AdController::ShowAd(const std::string& placementId, const std::string& adType) {
    JSPromise promise(mainView ? mainView->GetUIViewWrapper() : nullptr);
    std::string error;
    if (adType == REWARDED_AD_TYPE) {
        if (Network().IsRewardedVideoAvailable()) {
            StartRoutine(ShowRoutine(Kind::Rewarded, placementId, promise));
            return promise.ToJsonString();
        }
        error = "No rewarded ad available";
    } else if (adType == OFFERWALL_AD_TYPE) {
        if (Network().IsOfferwallAvailable()) {
            StartRoutine(ShowRoutine(Kind::Offerwall, placementId, promise));
            return promise.ToJsonString();
        }
        error = "No offerwall available";
    } else if (adType == INTERSTITIAL_AD_TYPE) {
        const bool ready = Network().IsInterstitialReady();
        if (ready && !Network().IsInterstitialPlacementCapped(placementId)) {
            StartRoutine(ShowRoutine(Kind::Interstitial, placementId, promise));
            return promise.ToJsonString();
        }
        // Loads only when nothing is ready. At a capped placement an ad is already waiting, so no
        // load is asked for, though the error text is the same.
        if (!ready) Network().LoadInterstitial();
        error = "No interstitial ad available";
    } else {
        error = "Unsupported ad type: " + adType;
    }
    // Only refusals get here; a branch that started a routine has returned and left the answer to
    // it.
    promise.Reject(engine::Json{{"error", error}});
    return promise.ToJsonString();
}

// Returns a reference, so that ShowRoutine can raise, watch and lower the flag. Each kind has its
// own, so a rewarded video closing does not end a wait for the offerwall.
bool& AdController::ShowingFlag(Kind kind) {
    switch (kind) {
    case Kind::Rewarded: return isShowingRewardedAd;
    case Kind::Offerwall: return isShowingOfferwall;
    case Kind::Interstitial: break;
    }
    return isShowingInterstitialAd;
}

std::optional<AdError>& AdController::ErrorOf(Kind kind) {
    switch (kind) {
    case Kind::Rewarded: return rewardedAderror;
    case Kind::Offerwall: return offerwallError;
    case Kind::Interstitial: break;
    }
    return interstitialAdError;
}

// The offerwall's events bring no ad info, so its answers hold an empty adInfo object.
const std::optional<AdInfo>& AdController::InfoOf(Kind kind) const {
    switch (kind) {
    case Kind::Rewarded: return rewardedAdInfo;
    case Kind::Offerwall: return offerwallAdInfo;
    case Kind::Interstitial: break;
    }
    return interstitialAdInfo;
}

// The parameters are taken by value because the coroutine outlives ShowAd; a reference to its
// placementId could dangle after the first wait.
engine::Routine AdController::ShowRoutine(Kind kind, std::string placementId, JSPromise promise) {
    // An error left by an earlier show or load would otherwise turn this show into a rejection.
    ErrorOf(kind).reset();
    if (kind == Kind::Interstitial) interstitialAdReady = false;
    // Raised before the network is called, as the network may report a failure from inside that
    // call. Raised afterwards, the flag would undo that report and the routine would wait until
    // the deadline.
    ShowingFlag(kind) = true;
    switch (kind) {
    case Kind::Rewarded: Network().ShowRewardedVideo(placementId); break;
    case Kind::Offerwall: Network().ShowOfferwall(placementId); break;
    case Kind::Interstitial: Network().ShowInterstitial(placementId); break;
    }
    // steady_clock does not follow changes of the system time. With 15 minutes, the show fails in
    // the first frame at or after that point; with 0 it fails before the first wait, unless an
    // event has already ended it.
    const auto deadline = std::chrono::steady_clock::now() + ShowTimeout;
    while (ShowingFlag(kind)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            engine::Log::Warning("AdController: the ad network never closed the ad of " + placementId);
            ShowingFlag(kind) = false;
            ErrorOf(kind) = AdError{-1, "The ad did not close in time"};
            break;
        }
        co_await engine::NextFrame{};
    }
    // Runs whether the ad closed, failed or timed out, since the one that was ready has been used.
    if (kind == Kind::Interstitial) Network().LoadInterstitial();
    engine::Json result = engine::Json::object();
    result["adInfo"] = AdInfoObject(InfoOf(kind));
    if (promise.IsResolved()) co_return;
    // The stored error alone decides between rejecting and resolving; adInfo is sent either way.
    if (const std::optional<AdError>& error = ErrorOf(kind)) {
        result["error"] = engine::Json{{"code", error->code}, {"description", error->description}};
        promise.Reject(result);
    } else {
        promise.Resolve(result);
    }
}

std::string AdController::GetAdvertiserId() {
    JSPromise promise(mainView ? mainView->GetUIViewWrapper() : nullptr);
    if (!adIdWrapper) {
        promise.Reject(engine::Json::object());
        return promise.ToJsonString();
    }
    // The callback may run before this method returns, as NoAdIdWrapper's does, or later, so it
    // holds its own copy of the promise. The IsResolved check drops a callback that comes after
    // the answer.
    adIdWrapper->GetAdIdentifier([promise](const std::optional<std::string>& id) mutable {
        if (promise.IsResolved()) return;
        promise.Resolve(engine::Json{{"advertiserId", id ? engine::Json(*id) : engine::Json(nullptr)}});
    });
    return promise.ToJsonString();
}

// Sends nothing itself: ShowRoutine sees the lowered flag when it next resumes and then reads the
// info stored here.
void AdController::RewardedVideoClosed(const AdInfo* info) {
    isShowingRewardedAd = false;
    rewardedAdInfo = Kept(info);
}

void AdController::RewardedVideoAvailable(const AdInfo*) { canShowRewardedAd = true; }

void AdController::RewardedVideoUnavailable() { canShowRewardedAd = false; }

// Leaves the showing flag up, so the show stays pending until a close or a failure. The info kept
// here is replaced by the one that event brings, even if that is null.
void AdController::RewardedVideoRewarded(const AdPlacement& placement, const AdInfo* info) {
    rewardedAdInfo = Kept(info);
    const engine::Json reward = {{"rewardName", placement.rewardName},
                                 {"rewardAmount", placement.rewardAmount},
                                 {"placementName", placement.placementName},
                                 {"adInfo", AdInfoObject(rewardedAdInfo)}};
    if (mainView) {
        mainView->TriggerEvent("giveAdReward", reward.dump());
    } else {
        engine::Log::Warning("AdController: a reward came without a page to give it to");
    }
}

void AdController::RewardedVideoShowFailed(const AdError& error, const AdInfo* info) {
    isShowingRewardedAd = false;
    rewardedAderror = error;
    rewardedAdInfo = Kept(info);
}

// Lowers the showing flag too, so a waiting interstitial show is rejected with this error. If none
// waits, the next ShowRoutine clears the error as it starts.
void AdController::InterstitialLoadFailed(const AdError& error) {
    isShowingInterstitialAd = false;
    interstitialAdError = error;
}

void AdController::InterstitialReady(const AdInfo* info) {
    interstitialAdReady = true;
    interstitialAdInfo = Kept(info);
}

// Readiness drops here as well as in ShowRoutine, so CanShowAd also follows an ad reported as
// shown without a ShowAd call.
void AdController::InterstitialShown(const AdInfo* info) {
    interstitialAdReady = false;
    isShowingInterstitialAd = true;
    interstitialAdInfo = Kept(info);
}

void AdController::InterstitialShowFailed(const AdError& error, const AdInfo* info) {
    isShowingInterstitialAd = false;
    interstitialAdError = error;
    interstitialAdInfo = Kept(info);
}

// Does not make an interstitial ready again; that takes the load in ShowRoutine and a later
// InterstitialReady.
void AdController::InterstitialClosed(const AdInfo* info) {
    isShowingInterstitialAd = false;
    interstitialAdInfo = Kept(info);
}

void AdController::OfferwallAvailabilityChanged(bool available) { canShowOfferwall = available; }

void AdController::OfferwallClosed() { isShowingOfferwall = false; }

void AdController::OfferwallShowFailed(const AdError& error) {
    isShowingOfferwall = false;
    offerwallError = error;
}

} // namespace qv
