#pragma once
#include "avatarclient/metadata/DovinaPropertyFlag.h"

#include <memory>
#include <string>

namespace qv {

class DovinaAssetRequest;

// One property to prepare: the asset path asked for, and its request once issued.
struct DovinaAssetPrepareRequest {
    DovinaPropertyFlag property = DovinaPropertyFlag::None;
    std::string path;
    std::shared_ptr<DovinaAssetRequest> request;
};

} // namespace qv
