/*
 * Runs a frame-by-frame fade on the given component. The routine holds a Ref and tests it again
 * after each wait, because the source may be destroyed between frames.
 */
#include "staging/AudioSourceExtension.h"

#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/Time.h"

namespace qv {
namespace {

engine::Routine FadeOutRoutine(engine::Ref<engine::AudioSource> source, float duration) {
    const float start = source ? source->Volume() : 0.0f;
    while (source && source->Volume() > 0.0f) {
        // From volume 0.8 over 2 s, a 0.02 s frame takes off 0.008; a duration of zero takes
        // everything off at once.
        const float step = duration > 0.0f ? start * engine::Time::DeltaTime() / duration : start;
        source->SetVolume(source->Volume() - step);
        if (source->Volume() <= 0.0f) break;
        co_await engine::NextFrame{};
    }
    // A source already silent is stopped too.
    if (engine::AudioSource* silent = source.Get()) silent->Stop();
}

} // namespace

void AudioSourceExtension::FadeOut(engine::AudioSource* source, float duration, engine::Component& mono) {
    mono.StartRoutine(FadeOutRoutine(source, duration));
}

} // namespace qv
