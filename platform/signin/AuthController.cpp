/*
 * Connects the page's two sign-in calls to one lazily made wrapper. Each call creates a promise,
 * gives the wrapper a callback that settles it, and returns the promise's text without waiting for
 * the result.
 */
#include "platform/signin/AuthController.h"

#include "platform/signin/DesktopAuthWrapper.h"

#include "host/startup/JSPromise.h"
#include "host/startup/MainView.h"

namespace qv {
namespace {

AuthWrapper::Completion Settle(JSPromise promise) {
    return [promise](bool success, const engine::Json& result) mutable {
        // A wrapper that answers twice changes nothing: the first result stands.
        if (promise.IsResolved()) return;
        if (success) {
            promise.Resolve(result);
        } else {
            promise.Reject(result);
        }
    };
}

} // namespace

void AuthController::Start() { Wrapper(); }

// Makes the wrapper on first use, from Start or from a sign-in that comes before it. An unset
// factory, or one that returns null, falls back to the desktop wrapper, so the reference is valid.
AuthWrapper& AuthController::Wrapper() {
    if (!authWrapper) {
        if (CreateAuthWrapper) authWrapper = CreateAuthWrapper();
        if (!authWrapper) authWrapper = std::make_unique<DesktopAuthWrapper>();
    }
    return *authWrapper;
}

void AuthController::OnReadyForBindings(std::int64_t, const std::string&, bool) {
    if (!mainView) return;
    mainView->BindFunc("SignInWithApple", [this](const std::string& authUrl) { return SignInWithApple(authUrl); });
    mainView->BindFunc("SignInWithGoogle", [this](const std::string& clientId) { return SignInWithGoogle(clientId); });
}

std::string AuthController::SignInWithApple(const std::string& authUrl) {
    JSPromise promise(mainView ? mainView->GetUIViewWrapper() : nullptr);
    Wrapper().SignInWithApple(authUrl, Settle(promise));
    return promise.ToJsonString();
}

std::string AuthController::SignInWithGoogle(const std::string& clientId) {
    JSPromise promise(mainView ? mainView->GetUIViewWrapper() : nullptr);
    Wrapper().SignInWithGoogle(clientId, Settle(promise));
    return promise.ToJsonString();
}

} // namespace qv
