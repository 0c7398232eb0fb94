#pragma once
// The meta components that music and sound content files carry on their main object. Their fields
// are filled from the file; the application only reads them.
#include "engine/AudioClip.h"
#include "engine/Component.h"

#include <string>
#include <vector>

namespace qv {

class MusicMeta : public engine::Component {
public:
    std::string Data; // the music metadata JSON
    std::vector<engine::AudioClipPtr> AudioClips;
};

class SoundMeta : public engine::Component {
public:
    std::string Data; // the sound metadata JSON
    std::vector<engine::AudioClipPtr> AudioClips;
};

// Makes the meta components known to the content file reader. Idempotent; main thread, at start-up.
void RegisterContentTypes();

} // namespace qv
