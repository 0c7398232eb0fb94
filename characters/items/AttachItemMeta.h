#pragma once
// On child objects of a static item (an accessory): the bone the object hangs from and its
// rotation offset in degrees.
#include "engine/Component.h"
#include "engine/Vector3.h"

#include <string>

namespace qv {

class AttachItemMeta : public engine::Component {
public:
    std::string Bone;
    engine::Vector3 EulerOffset;
};

} // namespace qv
