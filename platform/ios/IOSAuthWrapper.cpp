/*
 * Finds the completion that waits under a native callback id, removes it and calls it with the
 * parsed sign-in result.
 */
#include "platform/ios/IOSAuthWrapper.h"

namespace qv {

void IOSAuthWrapper::authCallback(const std::string& callbackId, const std::string& result) {
    const auto it = callbacks.find(callbackId);
    if (it == callbacks.end()) return;
    const Completion completion = std::move(it->second);
    callbacks.erase(it);
    // With exceptions off, text that fails to parse gives a discarded value, which isn't an object
    // and so becomes the failure result below.
    engine::Json object = engine::Json::parse(result, nullptr, false);
    if (!object.is_object()) object = {{"status", "failure"}, {"reason", "The sign-in result does not read"}};
    const bool success = object.value("status", std::string()) == "success";
    if (completion) completion(success, object);
}

} // namespace qv
