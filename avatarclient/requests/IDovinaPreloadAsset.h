#pragma once
#include "avatarclient/metadata/DovinaPropertyFlag.h"

#include <vector>

namespace qv {

// What the kit knows of a template object before wearing it (read from the object's extra values).
class IDovinaPreloadAsset {
public:
    virtual ~IDovinaPreloadAsset() = default;
    // The properties that wearing the item empties; nullptr when the object names none.
    virtual const std::vector<DovinaPropertyFlag>* ExcludeProperties() const = 0;
};

} // namespace qv
