#pragma once
// What an install step needs of the download request it belongs to: the state the page receives.
#include "engine/Json.h"

namespace qv {

class IDownloadRequest {
public:
    virtual ~IDownloadRequest() = default;
    // {"productId", "status", "progress", "type", "contentData"}.
    virtual engine::Json GetFormattedState() const = 0;
};

} // namespace qv
