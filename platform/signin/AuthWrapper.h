#pragma once
// The platform's own sign-in: answers once, on the main thread, with its flag and the result
// object ({"status": "success", "id_token": ...} or {"status": "failure", "reason": ...}).
#include "engine/Json.h"

#include <functional>
#include <string>

namespace qv {

class AuthWrapper {
public:
    using Completion = std::function<void(bool success, const engine::Json& result)>;

    virtual ~AuthWrapper() = default;
    virtual void SignInWithApple(const std::string& authUrl, Completion callback) = 0;
    virtual void SignInWithGoogle(const std::string& clientId, Completion callback) = 0;
};

} // namespace qv
