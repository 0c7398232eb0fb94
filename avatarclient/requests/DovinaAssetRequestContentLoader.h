#pragma once
// "@<content id>": asks the asset server's header for the content's asset id and address, then
// loads the asset through a child request. Answers are remembered for the process; a 404 only for
// NotFoundLifetime. Ids from the server must be plain ids and addresses http(s).
#include "avatarclient/requests/DovinaAssetRequestLoaderBase.h"
#include "avatarclient/web/DovinaEngineWebRequestPool.h"

#include <optional>

namespace qv {

class DovinaAssetRequestContentLoader : public DovinaAssetRequestLoaderBase {
public:
    explicit DovinaAssetRequestContentLoader(std::weak_ptr<DovinaAssetRequest> request) : request_(std::move(request)) {}

    void LoadSync() override;
    engine::Routine LoadAsync(ObserverPtr observer) override;

    static DovinaEngineWebRequestPool& EngineWebRequestPool();
    // The remembered asset id of a content: empty text for a content without one, none when
    // unknown (or its 404 has expired).
    static std::optional<std::string> RememberedAssetId(const std::string& contentId);
    static void ForgetAll();
    static double NotFoundLifetime();
    static void SetNotFoundLifetime(double seconds);
    // Letters, digits, ".", "_" and "-", at most 128, not "." or "..".
    static bool IsPlainAssetId(const std::string& id);

private:
    std::weak_ptr<DovinaAssetRequest> request_;
};

} // namespace qv
