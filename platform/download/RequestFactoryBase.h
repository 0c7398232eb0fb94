#pragma once
// Builds download requests: works out where a product's file goes and wires the request's
// handlers to the page. Product ids and addresses come from the page, so both are checked before
// they become a path: ids name a file, never a folder walk, and only http and https are fetched.
#include "platform/download/ContentDownloadType.h"
#include "platform/download/DownloadDatabase.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qv {

class DownloadAPIBase;
class RequestBase;

class RequestFactoryBase {
public:
    static constexpr std::size_t MAX_ID_LENGTH = 200;
    static constexpr std::size_t MAX_URL_LENGTH = 4096;

    RequestFactoryBase(DownloadAPIBase* api, bool progress) : downloadAPI(api), progressUpdates(progress) {}
    virtual ~RequestFactoryBase() = default;

    DownloadAPIBase* downloadAPI = nullptr;
    bool progressUpdates = false;

    // Throws std::invalid_argument for an id or address that is refused.
    virtual std::shared_ptr<RequestBase> CreateRequest(const std::string& productID, const std::string& downloadSource,
                                                       std::uint32_t checksum, const DownloadDatabase& contentDatabase,
                                                       ContentDownloadType contentType, bool backgroundEnabled,
                                                       bool reconciled) = 0;

    // The file a download is saved to; empty for UnknownType. Throws std::invalid_argument for a
    // refused id or address, or a path that would leave its folder.
    static std::string CalculateDestinationPath(const std::string& productID, const std::string& downloadSource,
                                                std::uint32_t checksum, ContentDownloadType contentType);
    // Where a page-script download is kept, checked, until the store bridge puts it in place:
    // outside the served page folder.
    static std::string StagedUIPath(const std::string& productID);
    static std::string StagedUIFolder();
    // "music", "sound" or "voice" when the id starts with it and "."; otherwise "content".
    static std::string GetContentCategory(const std::string& name);

    // The checks, each throwing std::invalid_argument with the reason.
    static void CheckProductId(const std::string& productID);
    static void CheckDownloadSource(const std::string& downloadSource);
    // The extension of the address's path, with its dot, from the known list; empty when none.
    static std::string ExtensionOf(const std::string& downloadSource);
};

} // namespace qv
