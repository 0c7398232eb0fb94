#pragma once
// The phone's sign-in through the Java helpers com.quorvane.oauth.AppleAuth and GoogleAuth: each
// "login" gets the URL or client id and a login listener, whose answer comes on a Java thread and
// reaches the callback once, on the main thread. Without the helper (on Linux) the callback hears
// a failure at once.
#include "platform/signin/AuthWrapper.h"

namespace qv {

class AndroidAuthWrapper : public AuthWrapper {
public:
    static constexpr const char* APPLE_CLASS = "com/quorvane/oauth/AppleAuth";
    static constexpr const char* GOOGLE_CLASS = "com/quorvane/oauth/GoogleAuth";
    static constexpr const char* LOGIN_LISTENER = "com.quorvane.oauth.LoginListener";
    static constexpr const char* LOGIN_SIGNATURE = "(Ljava/lang/String;Lcom/quorvane/oauth/LoginListener;)V";

    void SignInWithApple(const std::string& authUrl, Completion callback) override;
    void SignInWithGoogle(const std::string& clientId, Completion callback) override;
};

} // namespace qv
