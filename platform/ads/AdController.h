#pragma once
// The page's ads: rewarded videos, interstitial ads and the offerwall of the advertising network,
// whose events keep the availability flags; a show answers once the ad has closed or failed.
#include "platform/ads/AdIdWrapper.h"
#include "platform/ads/AdNetworkListener.h"
#include "platform/ads/IAdNetwork.h"

#include "host/startup/InterfaceControllerBase.h"
#include "host/startup/JSPromise.h"

#include "engine/Json.h"
#include "engine/Routine.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qv {

class AdController : public InterfaceControllerBase, public AdNetworkListener {
public:
    static inline const std::string REWARDED_AD_TYPE = "rewarded_ad";
    static inline const std::string OFFERWALL_AD_TYPE = "offerwall";
    static inline const std::string INTERSTITIAL_AD_TYPE = "interstitial_ad";
    // An ad that has not closed by then fails the show (the network never said).
    static inline std::chrono::milliseconds ShowTimeout = std::chrono::minutes(15);

    // Make the network and the advertiser id source when the component starts; none: the
    // desktop's, which has neither.
    static inline std::function<std::unique_ptr<IAdNetwork>()> CreateAdNetwork;
    static inline std::function<std::unique_ptr<AdIdWrapper>()> CreateAdIdWrapper;

    std::unique_ptr<IAdNetwork> network;
    std::unique_ptr<AdIdWrapper> adIdWrapper;
    bool isInitialized = false;
    bool canShowRewardedAd = false;
    bool isShowingRewardedAd = false;
    std::optional<AdError> rewardedAderror;
    std::optional<AdInfo> rewardedAdInfo;
    bool canShowOfferwall = false;
    bool isShowingOfferwall = false;
    std::optional<AdError> offerwallError;
    std::optional<AdInfo> offerwallAdInfo;
    bool interstitialAdReady = false;
    bool isShowingInterstitialAd = false;
    std::optional<AdError> interstitialAdError;
    std::optional<AdInfo> interstitialAdInfo;

    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnReadyForBindings(std::int64_t frameId, const std::string& path, bool isMainFrame) override;

    std::string InitializeAds(const std::string& appKey, const std::string& userId);
    std::string CanShowAd(const std::string& adType);
    std::string ShowAd(const std::string& placementId, const std::string& adType);
    std::string GetAdvertiserId();
    void RewardedVideoAvailabilityChangedEvent(bool canShowAd) { canShowRewardedAd = canShowAd; }

    // The page's ad info object: empty without an ad info.
    static engine::Json AdInfoObject(const std::optional<AdInfo>& info);

    void RewardedVideoClosed(const AdInfo* info) override;
    void RewardedVideoAvailable(const AdInfo* info) override;
    void RewardedVideoUnavailable() override;
    void RewardedVideoRewarded(const AdPlacement& placement, const AdInfo* info) override;
    void RewardedVideoShowFailed(const AdError& error, const AdInfo* info) override;
    void InterstitialLoadFailed(const AdError& error) override;
    void InterstitialReady(const AdInfo* info) override;
    void InterstitialShown(const AdInfo* info) override;
    void InterstitialShowFailed(const AdError& error, const AdInfo* info) override;
    void InterstitialClosed(const AdInfo* info) override;
    void OfferwallAvailabilityChanged(bool available) override;
    void OfferwallClosed() override;
    void OfferwallShowFailed(const AdError& error) override;

private:
    enum class Kind { Rewarded, Offerwall, Interstitial };
    IAdNetwork& Network();
    engine::Routine ShowRoutine(Kind kind, std::string placementId, JSPromise promise);
    bool& ShowingFlag(Kind kind);
    std::optional<AdError>& ErrorOf(Kind kind);
    const std::optional<AdInfo>& InfoOf(Kind kind) const;
};

} // namespace qv
