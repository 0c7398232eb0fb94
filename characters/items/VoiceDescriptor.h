#pragma once
// A voice item's variation: the effect its voice is spoken with. Made at run time, never read
// from an item file.
#include "characters/items/DescriptorBase.h"
#include "content/VoiceEffect.h"

#include <memory>

namespace qv {

class VoiceDescriptor : public DescriptorBase {
public:
    std::shared_ptr<const VoiceEffect> Item;
};

} // namespace qv
