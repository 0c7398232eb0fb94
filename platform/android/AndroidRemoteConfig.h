#pragma once
// Remote configuration through the Java class RemoteConfig, whose answer comes on a Java thread
// and reaches the callback once, on the main thread. Without that class (on Linux) the default
// value is the answer, at once.
#include "host/platform/RemoteConfigWrapper.h"

namespace qv {

class AndroidRemoteConfig : public RemoteConfigWrapper {
public:
    static constexpr const char* CONFIG_CLASS = "com.quorvane.remoteconfig.RemoteConfig";
    void GetConfigValue(const std::string& key, const std::string& defaultValue, ValueCallback callback) override;
};

} // namespace qv
