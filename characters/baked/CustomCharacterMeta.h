#pragma once
// The identity tag on a baked character's object.
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Texture.h"

#include <string>

namespace qv {

class CustomCharacterMeta : public engine::Component {
public:
    std::string ID;
    std::string DisplayName;
    std::string Gender;
    std::string Voice;
    float Pitch = 0.0f;
    engine::Ref<engine::Texture2D> Icon;
};

} // namespace qv
