#pragma once
// The phone's advertiser id through the activity's "getAdvertiserId", answered at once on the
// calling thread; none when the activity gives none (always on Linux).
#include "platform/ads/AdIdWrapper.h"

namespace qv {

class AndroidAdIdWrapper : public AdIdWrapper {
public:
    void GetAdIdentifier(Completion callback) override;
};

} // namespace qv
