#pragma once
// An object of a scene that moves along an animation clip, sampled at the film time of its scene
// times `Speed` (clip seconds per second of film).
#include "content/IVFX.h"

#include "engine/AnimationClip.h"
#include "engine/Component.h"
#include "engine/Ref.h"

#include <cstdint>
#include <memory>

namespace engine {
class Animation;
}

namespace qv {

class AnimateSceneObject : public engine::Component, public IVFX {
public:
    std::shared_ptr<engine::AnimationClip> Clip;
    float Speed = 1.0f;

    static void RegisterType();

    bool IsPlaying() const override { return isPlaying; }
    void SetIsPlaying(bool playing) override { isPlaying = playing; }
    engine::Routine StartPlaying(std::int32_t timeMS) override;
    engine::Routine ResetEffect(std::int32_t timeMS) override;
    engine::Routine StopPlaying() override;
    void Initialize() override;

    // Poses the object at customTimeMS of the scene.
    void PlayAtPoint();
    void Update() override;

    bool IsValidEffect() const { return validEffect; }
    std::int32_t CustomTimeMS() const { return customTimeMS; }

private:
    engine::Ref<engine::Animation> anim;
    bool isPlaying = false;
    bool validEffect = false;
    std::int32_t customTimeMS = 0;
    std::int32_t previousRenderTimeMS = 0;
};

} // namespace qv
