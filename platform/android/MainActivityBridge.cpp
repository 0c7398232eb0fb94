/*
 * Forwards each virtual call to the static function of the same name in MainActivityWrapper, so
 * code that holds only an IMainActivity reaches the activity without naming the wrapper. The
 * object keeps no state of its own; the cached Java layer sits behind the static functions and is
 * shared by every instance.
 */
#include "platform/android/MainActivityBridge.h"

#include "platform/android/MainActivityWrapper.h"

namespace qv {

void MainActivityBridge::Initialize() { MainActivityWrapper::Initialize(); }
void MainActivityBridge::DisplayView() { MainActivityWrapper::DisplayView(); }
bool MainActivityBridge::IsChromebook() { return MainActivityWrapper::IsChromebook(); }
std::string MainActivityBridge::GetUserLocale() { return MainActivityWrapper::GetUserLocale(); }

void MainActivityBridge::LogFirebaseEvent(const std::string& key, const std::string& jsonProperties) {
    MainActivityWrapper::LogFirebaseEvent(key, jsonProperties);
}

void MainActivityBridge::SetFirebaseUserProperty(const std::string& key, const std::string& value) {
    MainActivityWrapper::SetFirebaseUserProperty(key, value);
}

void MainActivityBridge::SetFirebaseUserId(const std::string& userId) { MainActivityWrapper::SetFirebaseUserId(userId); }
void MainActivityBridge::RequestFirebaseMessagingToken() { MainActivityWrapper::RequestFirebaseMessagingToken(); }

} // namespace qv
