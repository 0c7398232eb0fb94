#pragma once
// The desktop has no platform sign-in: every attempt fails at once, saying so.
#include "platform/signin/AuthWrapper.h"

namespace qv {

class DesktopAuthWrapper : public AuthWrapper {
public:
    static constexpr const char* Reason = "Sign-in through the platform is not available on this system";

    void SignInWithApple(const std::string& authUrl, Completion callback) override;
    void SignInWithGoogle(const std::string& clientId, Completion callback) override;
};

} // namespace qv
