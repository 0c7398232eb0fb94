/*
 * Empty implementation that AdController falls back to when no factory gives it a network, so its
 * calls need no null checks.
 */
#pragma once
// The desktop has no advertising network: no ad is ever available and nothing is shown.
#include "platform/ads/IAdNetwork.h"

namespace qv {

class NoAdNetwork : public IAdNetwork {
public:
    // The listener is dropped, since no event is ever raised.
    void SetListener(AdNetworkListener*) override {}
    void SetUserId(const std::string&) override {}
    void Init(const std::string&, const std::vector<std::string>&) override {}
    void OnApplicationPause(bool) override {}
    // With these three false, ShowAd rejects at once and no routine waits for a close that cannot
    // come.
    bool IsRewardedVideoAvailable() override { return false; }
    bool IsOfferwallAvailable() override { return false; }
    bool IsInterstitialReady() override { return false; }
    bool IsInterstitialPlacementCapped(const std::string&) override { return false; }
    void LoadInterstitial() override {}
    void ShowRewardedVideo(const std::string&) override {}
    void ShowOfferwall(const std::string&) override {}
    void ShowInterstitial(const std::string&) override {}
    void ValidateIntegration() override {}
    void SetAdaptersDebug(bool) override {}
};

} // namespace qv
