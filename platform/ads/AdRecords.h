/*
 * Plain value types that own their data, so a copy outlives the event that brought it.
 */
#pragma once
// The advertising network's records as the ads controller reads them.
#include <cstdint>
#include <optional>
#include <string>

namespace qv {

struct AdError {
    // The controller itself uses -1 for a show that timed out.
    std::int32_t code = 0;
    std::string description;
};

struct AdInfo {
    std::string auctionId;
    std::string adUnit;
    std::string country;
    std::string ab;
    std::string segmentName;
    std::string adNetwork;
    std::string instanceName;
    std::string instanceId;
    // Empty means unknown, which is not the same as 0.
    std::optional<double> revenue;
    std::string precision;
    std::string encryptedCPM;
};

struct AdPlacement {
    std::string rewardName;
    std::int32_t rewardAmount = 0;
    std::string placementName;
};

} // namespace qv
