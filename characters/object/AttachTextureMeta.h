#pragma once
// On a painted item's object: the texture it paints onto the head.
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Texture.h"

namespace qv {

class AttachTextureMeta : public engine::Component {
public:
    engine::Ref<engine::Texture2D> diffuse;
};

} // namespace qv
