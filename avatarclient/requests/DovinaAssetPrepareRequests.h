#pragma once
// The preparation of a metadata's dirty properties: one asset request per property that names an
// asset, defaults for empty ones, and each result stored in the metadata's slot in list order,
// however the requests finish. Awaitable: keepWaiting until every result is stored. The owner of
// the metadata keeps it alive while this runs, or calls Cancel first. Main thread only.
#include "avatarclient/requests/DovinaAssetPrepareOptions.h"
#include "avatarclient/requests/DovinaAssetPrepareRequest.h"
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/metadata/DovinaPropertyFlag.h"
#include "engine/Routine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class DovinaMetadata;

class DovinaAssetPrepareRequests : public std::enable_shared_from_this<DovinaAssetPrepareRequests> {
public:
    using Request = DovinaAssetPrepareRequest;

    // The work starts here: requests are issued and those already complete are stored.
    static std::shared_ptr<DovinaAssetPrepareRequests> Create(DovinaMetadata& metadata, DovinaAssetPrepareOptions options);

    bool keepWaiting() const { return !isCompleted; }
    // Stops storing results into the metadata (which may then go); keepWaiting turns false.
    void Cancel();

    static std::shared_ptr<DovinaAssetRequest> CreateAssetRequest(DovinaPropertyFlag property, const std::string& path,
                                                                  DovinaTextureQuality textureQuality);

    DovinaAssetPrepareOptions options;
    DovinaMetadata* metadata = nullptr;
    // Requests still running after the first pass.
    std::int32_t count = 0;
    bool isCompleted = false;

    // The longest wait for one request before it counts as failed: requests end on their own
    // time-outs long before.
    static constexpr double kMaxWaitSeconds = 600.0;

private:
    DovinaAssetPrepareRequests() = default;
    void EnsureAssetRequests(std::vector<Request>& list);
    static engine::Routine OnPrepareAssets(std::shared_ptr<DovinaAssetPrepareRequests> self, std::vector<Request> list);
    // After a cancel: waits for the requests still running and releases each result once.
    static engine::Routine ReleaseLateResults(std::vector<Request> list);
    void OnAssetRequestComplete(const Request& request);
    void SetFallbackAsset(DovinaPropertyFlag property);
};

} // namespace qv
