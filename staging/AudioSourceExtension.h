#pragma once
// A fade-out for a bare engine audio source (imported music), run as a routine of a component.
namespace engine {
class AudioSource;
class Component;
} // namespace engine

namespace qv {

class AudioSourceExtension {
public:
    // Lowers the volume linearly from where it is to 0 in `duration` seconds of frame time, then
    // stops the source. Ends early when the source goes.
    static void FadeOut(engine::AudioSource* source, float duration, engine::Component& mono);
};

} // namespace qv
