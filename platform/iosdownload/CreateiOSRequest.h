#pragma once
// The factory of native downloads: states and progress go to the API's page view, and a finished
// file goes to the install step of its catalogue. The native layer writes the file itself.
#include "platform/download/RequestFactoryBase.h"

namespace qv {

class CreateiOSRequest : public RequestFactoryBase {
public:
    using RequestFactoryBase::RequestFactoryBase;

    std::shared_ptr<RequestBase> CreateRequest(const std::string& productID, const std::string& downloadSource,
                                               std::uint32_t checksum, const DownloadDatabase& contentDatabase,
                                               ContentDownloadType contentType, bool backgroundEnabled,
                                               bool reconciled) override;
};

} // namespace qv
