/*
 * Callback interface for availability, rewards and the end of a show; AdController implements it
 * and copies the infos it needs beyond the call.
 */
#pragma once
// What the advertising network tells its listener, on the main thread. A missing record is null.
#include "platform/ads/AdRecords.h"

namespace qv {

class AdNetworkListener {
public:
    virtual ~AdNetworkListener() = default;
    virtual void RewardedVideoClosed(const AdInfo* info) = 0;
    virtual void RewardedVideoAvailable(const AdInfo* info) = 0;
    virtual void RewardedVideoUnavailable() = 0;
    // Separate from the close: a reward alone does not end the show the page waits for.
    virtual void RewardedVideoRewarded(const AdPlacement& placement, const AdInfo* info) = 0;
    virtual void RewardedVideoShowFailed(const AdError& error, const AdInfo* info) = 0;
    virtual void InterstitialLoadFailed(const AdError& error) = 0;
    virtual void InterstitialReady(const AdInfo* info) = 0;
    virtual void InterstitialShown(const AdInfo* info) = 0;
    virtual void InterstitialShowFailed(const AdError& error, const AdInfo* info) = 0;
    virtual void InterstitialClosed(const AdInfo* info) = 0;
    virtual void OfferwallAvailabilityChanged(bool available) = 0;
    // Brings no ad info, unlike the close events of the other two kinds.
    virtual void OfferwallClosed() = 0;
    virtual void OfferwallShowFailed(const AdError& error) = 0;
};

} // namespace qv
