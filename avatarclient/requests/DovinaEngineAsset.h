#pragma once
#include "engine/Ref.h"

namespace engine {
class Object;
class Texture;
}

namespace qv {

// An asset that is an engine object. The placeholder of an asset that resolved to nothing has no
// target, so every liveness test reads it as absent.
struct DovinaEngineAsset {
    engine::Ref<engine::Object> object;   // template objects, base models
    engine::Ref<engine::Texture> texture; // textures
    bool placeholder = false;

    bool IsLive() const;
};

} // namespace qv
