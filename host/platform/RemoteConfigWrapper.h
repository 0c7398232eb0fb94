#pragma once
// The remote configuration client: string values by key.
#include <functional>
#include <string>

namespace qv {

class RemoteConfigWrapper {
public:
    using ValueCallback = std::function<void(const std::string& value)>;
    virtual ~RemoteConfigWrapper() = default;
    // The callback may run on another thread.
    virtual void GetConfigValue(const std::string& key, const std::string& defaultValue, ValueCallback callback) = 0;
};

} // namespace qv
