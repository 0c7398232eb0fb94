#pragma once
// A stored rotation channel of a facial record: Euler angles in degrees, one key per frame at 30
// frames per second. Channels built from it share the key list.
#include "engine/Vector3.h"

#include <memory>
#include <string>
#include <vector>

namespace qv {

struct RotationFacialAnimationChannel {
    std::string ChannelName;
    bool CanMirror = false;
    bool CanLoop = false;
    std::shared_ptr<std::vector<engine::Vector3>> Keys = std::make_shared<std::vector<engine::Vector3>>();

    // With a key list of its own.
    RotationFacialAnimationChannel Copy() const {
        RotationFacialAnimationChannel copy = *this;
        copy.Keys = std::make_shared<std::vector<engine::Vector3>>(*Keys);
        return copy;
    }
};

} // namespace qv
