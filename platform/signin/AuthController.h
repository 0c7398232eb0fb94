#pragma once
// The page's sign-in through the platform: each call answers a promise with the wrapper's result.
#include "host/startup/InterfaceControllerBase.h"
#include "platform/signin/AuthWrapper.h"

#include <functional>
#include <memory>
#include <string>

namespace qv {

class AuthController : public InterfaceControllerBase {
public:
    // Makes the sign-in wrapper when the component starts; none: the desktop's.
    static inline std::function<std::unique_ptr<AuthWrapper>()> CreateAuthWrapper;

    std::unique_ptr<AuthWrapper> authWrapper;

    void Start() override;
    void OnReadyForBindings(std::int64_t frameId, const std::string& path, bool isMainFrame) override;

    std::string SignInWithApple(const std::string& authUrl);
    std::string SignInWithGoogle(const std::string& clientId);

private:
    AuthWrapper& Wrapper();
};

} // namespace qv
