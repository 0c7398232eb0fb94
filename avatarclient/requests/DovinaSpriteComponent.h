#pragma once
// A disabled sprite on a template object: the texture of packed data (extra values) under the
// sprite's name.
#include "engine/Component.h"
#include "engine/Ref.h"

#include <string>

namespace engine {
class Texture2D;
}

namespace qv {

class DovinaSpriteComponent : public engine::Component {
public:
    std::string spriteName;
    engine::Ref<engine::Texture2D> texture;
};

} // namespace qv
