#pragma once
// A piece of platform content that a property can name ("@" followed by its id).
#include "avatarclient/metadata/DovinaPropertyFlag.h"
#include "engine/Rect.h"

#include <string>

namespace qv {

class IDovinaContent {
public:
    virtual ~IDovinaContent() = default;
    virtual DovinaPropertyFlag Property() const = 0;
    virtual std::string Path() const = 0;
    virtual std::string Id() const = 0;
    virtual bool IsVisible() const = 0;
    virtual engine::Rect Bounds() const = 0;
};

} // namespace qv
