#pragma once
// What the camera choices need of a scene location record. The content catalogue provides the
// implementation.
#include "staging/LocationDescription.h"

#include <string>

namespace qv {

class ILocationContent {
public:
    virtual ~ILocationContent() = default;
    virtual const std::string& ID() const = 0;
    virtual const std::string& Name() const = 0;
    virtual qv::LocationDescription LocationBehaviour() const = 0;
};

} // namespace qv
