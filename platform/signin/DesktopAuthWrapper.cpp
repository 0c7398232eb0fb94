/*
 * Both sign-in calls ignore their argument and run the callback before returning, with a false
 * flag and the fixed reason; an empty callback is skipped.
 */
#include "platform/signin/DesktopAuthWrapper.h"

namespace qv {
namespace {

void Refuse(const AuthWrapper::Completion& callback) {
    if (callback) callback(false, engine::Json{{"status", "failure"}, {"reason", DesktopAuthWrapper::Reason}});
}

} // namespace

void DesktopAuthWrapper::SignInWithApple(const std::string&, Completion callback) { Refuse(callback); }

void DesktopAuthWrapper::SignInWithGoogle(const std::string&, Completion callback) { Refuse(callback); }

} // namespace qv
