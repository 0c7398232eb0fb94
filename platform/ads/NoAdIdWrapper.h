#pragma once
#include "platform/ads/AdIdWrapper.h"

namespace qv {

// The desktop has no advertiser id: none, at once.
class NoAdIdWrapper : public AdIdWrapper {
public:
    void GetAdIdentifier(Completion callback) override {
        if (callback) callback(std::nullopt);
    }
};

} // namespace qv
