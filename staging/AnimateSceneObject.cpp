/*
 * Moves an object along its clip by sampling it at a time kept here, not by letting the player
 * run. StartPlaying and ResetEffect set that time and the clock reading it belongs to, Update adds
 * what the clock has moved since, and PlayAtPoint turns the sum into clip seconds. Initialize has
 * to come first, since it finds the player and notes whether there is a clip.
 */
#include "staging/AnimateSceneObject.h"

#include "contentfile/TypeRegistry.h"
#include "manuscript/RenderTime.h"

#include "engine/Animation.h"

#include <typeindex>

namespace qv {

void AnimateSceneObject::RegisterType() {
    TypeRegistry& registry = TypeRegistry::Shared();
    if (registry.FindByType(std::type_index(typeid(AnimateSceneObject)))) return;
    registry.Component<AnimateSceneObject>(SerializedAssemblyType::CURRENT, "AnimateSceneObject")
        .Field("Clip", &AnimateSceneObject::Clip)
        .Field("Speed", &AnimateSceneObject::Speed);
}

void AnimateSceneObject::Initialize() {
    auto* player = GetObject().GetComponent<engine::Animation>();
    if (!player) player = GetObject().AddComponent<engine::Animation>();
    anim = engine::Ref<engine::Animation>(player);
    player->SetPlayAutomatically(false);
    validEffect = Clip != nullptr;
    if (!validEffect) return;
    player->SetClip(Clip);
    player->Play();
    player->Stop();
}

void AnimateSceneObject::PlayAtPoint() {
    // 1500 ms at a Speed of 2 sample the clip at 3 s.
    if (engine::Animation* player = anim.Get()) player->Sample(static_cast<float>(customTimeMS) / 1000.0f * Speed);
}

void AnimateSceneObject::Update() {
    if (!isPlaying) return;
    const std::int32_t clock = RenderTime::GetCurrentTimeMS();
    // A time of 2000 taken at clock 5000 becomes 2040 at clock 5040; a clock that stands still
    // leaves the time as it is.
    customTimeMS += clock - previousRenderTimeMS;
    previousRenderTimeMS = clock;
    PlayAtPoint();
}

engine::Routine AnimateSceneObject::StartPlaying(std::int32_t timeMS) {
    isPlaying = true;
    if (anim && validEffect) {
        customTimeMS = timeMS;
        previousRenderTimeMS = RenderTime::GetCurrentTimeMS();
        PlayAtPoint();
    }
    co_return;
}

engine::Routine AnimateSceneObject::ResetEffect(std::int32_t timeMS) {
    if (!anim || !validEffect) co_return;
    customTimeMS = timeMS;
    // A running clip moves on from the clock of now until it stops, not from an older one.
    previousRenderTimeMS = RenderTime::GetCurrentTimeMS();
    PlayAtPoint();
    co_await engine::EndOfFrame{};
    isPlaying = false;
}

engine::Routine AnimateSceneObject::StopPlaying() {
    isPlaying = false;
    if (engine::Animation* player = anim.Get(); player && validEffect) player->Stop();
    co_return;
}

} // namespace qv
