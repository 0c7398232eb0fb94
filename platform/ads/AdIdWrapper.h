#pragma once
// The device's advertiser id; answered once, none when the device gives none.
#include <functional>
#include <optional>
#include <string>

namespace qv {

class AdIdWrapper {
public:
    using Completion = std::function<void(const std::optional<std::string>& id)>;
    virtual ~AdIdWrapper() = default;
    virtual void GetAdIdentifier(Completion callback) = 0;
};

} // namespace qv
