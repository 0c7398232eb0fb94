#pragma once
// The phone's remote configuration: a request sends nothing here; the native answer finds its
// callback by the native layer's callback id.
#include "host/platform/RemoteConfigWrapper.h"

#include <map>
#include <string>

namespace qv {

class iOSRemoteConfig : public RemoteConfigWrapper {
public:
    void GetConfigValue(const std::string&, const std::string&, ValueCallback) override {}
    static void ConfigCallback(const std::string& callbackId, const std::string& value) {
        const auto it = callbacks.find(callbackId);
        if (it == callbacks.end()) return;
        const ValueCallback callback = std::move(it->second);
        callbacks.erase(it);
        if (callback) callback(value);
    }

    static inline std::map<std::string, ValueCallback> callbacks;
};

} // namespace qv
