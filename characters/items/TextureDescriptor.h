#pragma once
// A texture variation (patterns, make-up, eyebrows). The texture is read with the item's full
// content, not with its metadata.
#include "characters/items/DescriptorBase.h"
#include "engine/Texture.h"

#include <memory>

namespace qv {

class TextureDescriptor : public DescriptorBase {
public:
    std::shared_ptr<engine::Texture2D> Item;
};

} // namespace qv
