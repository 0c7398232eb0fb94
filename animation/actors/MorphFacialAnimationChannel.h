#pragma once
// A stored blend-shape channel of a facial record: weights 0 to 100, one key per frame at 30
// frames per second. Channels built from it share the key list.
#include <memory>
#include <string>
#include <vector>

namespace qv {

struct MorphFacialAnimationChannel {
    std::string ChannelName;
    bool CanMirror = false;
    bool CanLoop = false;
    std::shared_ptr<std::vector<float>> Keys = std::make_shared<std::vector<float>>();

    // With a key list of its own.
    MorphFacialAnimationChannel Copy() const {
        MorphFacialAnimationChannel copy = *this;
        copy.Keys = std::make_shared<std::vector<float>>(*Keys);
        return copy;
    }
};

} // namespace qv
