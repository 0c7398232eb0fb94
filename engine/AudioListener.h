#pragma once
// The ears of the scene. Its volume scales the whole mix and its pause holds every source where
// it is; both are global, whichever listener sets them (there is normally one, on the camera).
#include "engine/Component.h"

namespace engine {

class AudioListener : public Component {
public:
    // 0 to 1.
    static float Volume();
    static void SetVolume(float volume);
    static bool IsPaused();
    static void SetPause(bool paused);

    // Frees what the mixer has let go of.
    void Update() override;
};

} // namespace engine
