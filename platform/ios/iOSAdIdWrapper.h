#pragma once
// The phone gives no advertiser id here: none, at once.
#include "platform/ads/AdIdWrapper.h"

namespace qv {

class iOSAdIdWrapper : public AdIdWrapper {
public:
    void GetAdIdentifier(Completion callback) override {
        if (callback) callback(std::nullopt);
    }
};

} // namespace qv
