#pragma once
// A material whose shader animates with time: its "_CustomTime" (seconds) follows the film clock
// from the time the scene put it to. Every object sharing the material follows the same time.
#include "content/IVFX.h"

#include "engine/Component.h"

#include <cstdint>

namespace engine {
class Material;
}

namespace qv {

class SetShaderTime : public engine::Component, public IVFX {
public:
    static constexpr const char* TIME_PROPERTY = "_CustomTime";

    static void RegisterType();

    bool IsPlaying() const override { return isPlaying; }
    void SetIsPlaying(bool playing) override { isPlaying = playing; }
    engine::Routine StartPlaying(std::int32_t timeMS) override;
    engine::Routine ResetEffect(std::int32_t timeMS) override;
    engine::Routine StopPlaying() override;
    void Initialize() override;

    // customTimeMS / 1000 into the material.
    void SetInternalTime();
    void Update() override;

    std::int32_t CustomTimeMS() const { return customTimeMS; }
    engine::Material* EffectsMaterial() const { return effectsMaterial; }

private:
    bool isPlaying = false;
    // The renderer's shared material, owned by the scene's archive, which outlives this component.
    engine::Material* effectsMaterial = nullptr;
    std::int32_t customTimeMS = 0;
    std::int32_t previousRenderTimeMS = 0;
};

} // namespace qv
