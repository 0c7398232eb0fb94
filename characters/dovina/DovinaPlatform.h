#pragma once
// Where the avatar platform's kit is installed; none on this machine until the platform is built.
#include "characters/dovina/IDovinaPlatform.h"

#include <memory>

namespace qv {

class DovinaPlatform {
public:
    static void Install(std::shared_ptr<IDovinaPlatform> platform);
    // Null while none is installed.
    static IDovinaPlatform* Get();
};

} // namespace qv
