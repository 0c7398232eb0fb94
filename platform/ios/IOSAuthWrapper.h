#pragma once
// The phone's sign-in: requests send nothing here; a native result finds its completion by the
// callback id. The result text is the result object's JSON; "success" as its status is success.
#include "platform/signin/AuthWrapper.h"

#include <map>
#include <string>

namespace qv {

class IOSAuthWrapper : public AuthWrapper {
public:
    void SignInWithApple(const std::string&, Completion) override {}
    void SignInWithGoogle(const std::string&, Completion) override {}
    static void authCallback(const std::string& callbackId, const std::string& result);

    static inline std::map<std::string, Completion> callbacks;
};

} // namespace qv
