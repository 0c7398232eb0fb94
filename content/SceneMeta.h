#pragma once
// The meta component on the main object of a scene content file.
#include "engine/AudioClip.h"
#include "engine/Component.h"

#include <string>

namespace qv {

class SceneMeta : public engine::Component {
public:
    std::string Data; // the scene's metadata JSON
    engine::AudioClipPtr AmbienceAudio;
};

} // namespace qv
