#pragma once
// The factory of in-program web downloads: each request saves its file, reports its states (and,
// with progress updates on, its progress) to the API's page view, and hands the file to the
// install step of its kind. A page-script download reports nothing and installs nothing.
#include "platform/download/RequestFactoryBase.h"

namespace qv {

class CreateContentRequest : public RequestFactoryBase {
public:
    using RequestFactoryBase::RequestFactoryBase;

    std::shared_ptr<RequestBase> CreateRequest(const std::string& productID, const std::string& downloadSource,
                                               std::uint32_t checksum, const DownloadDatabase& contentDatabase,
                                               ContentDownloadType contentType, bool backgroundEnabled,
                                               bool reconciled) override;
};

} // namespace qv
