#pragma once
// The host's activity (IMainActivity) over the static MainActivityWrapper; installed by the program.
#include "host/platform/IMainActivity.h"

namespace qv {

class MainActivityBridge : public IMainActivity {
public:
    void Initialize() override;
    void DisplayView() override;
    bool IsChromebook() override;
    std::string GetUserLocale() override;
    void LogFirebaseEvent(const std::string& key, const std::string& jsonProperties) override;
    void SetFirebaseUserProperty(const std::string& key, const std::string& value) override;
    void SetFirebaseUserId(const std::string& userId) override;
    void RequestFirebaseMessagingToken() override;
};

} // namespace qv
