#pragma once
// Makeup helpers on a metadata.
#include "avatarclient/metadata/DovinaPropertyFlag.h"

#include <vector>

namespace qv {

class DovinaMetadata;

class DovinaMetadataExtensions {
public:
    // The editable flags of the makeup group except the eyelash, ascending.
    static const std::vector<DovinaPropertyFlag>& MakeupProperties();
    static void SetDirtyAllMakeupAssets(DovinaMetadata& metadata);
    static bool HasMakeupDirty(const DovinaMetadata& metadata);
};

} // namespace qv
