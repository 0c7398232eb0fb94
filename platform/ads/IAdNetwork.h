/*
 * Abstract network driven by the controller: the listener first, then user id, Init, loads and
 * shows, with outcomes reported through AdNetworkListener.
 */
#pragma once
// The advertising network's SDK as the ads controller uses it.
#include <string>
#include <vector>

namespace qv {

class AdNetworkListener;

class IAdNetwork {
public:
    // These three names are passed to Init to choose the kinds of ad.
    static constexpr const char* REWARDED_VIDEO = "REWARDED_VIDEO";
    static constexpr const char* OFFERWALL = "OFFERWALL";
    static constexpr const char* INTERSTITIAL = "INTERSTITIAL";

    virtual ~IAdNetwork() = default;
    // None stops the events.
    virtual void SetListener(AdNetworkListener* listener) = 0;
    virtual void SetUserId(const std::string& userId) = 0;
    virtual void Init(const std::string& appKey, const std::vector<std::string>& adUnits) = 0;
    virtual void OnApplicationPause(bool paused) = 0;
    virtual bool IsRewardedVideoAvailable() = 0;
    virtual bool IsOfferwallAvailable() = 0;
    virtual bool IsInterstitialReady() = 0;
    // Asked only once an interstitial is ready; true refuses the show.
    virtual bool IsInterstitialPlacementCapped(const std::string& placement) = 0;
    virtual void LoadInterstitial() = 0;
    // Returns no result: the controller waits for a close or show-failed event, or its own time
    // limit.
    virtual void ShowRewardedVideo(const std::string& placement) = 0;
    virtual void ShowOfferwall(const std::string& placement) = 0;
    virtual void ShowInterstitial(const std::string& placement) = 0;
    virtual void ValidateIntegration() = 0;
    virtual void SetAdaptersDebug(bool enabled) = 0;
};

} // namespace qv
