#pragma once
// The component on the root object of the skeleton item: its id and the rig's bones by name.
#include "characters/items/SerializedTransformDictionary.h"
#include "engine/Component.h"

#include <memory>
#include <string>

namespace qv {

class CharacterAvatarMeta : public engine::Component {
public:
    std::string ID;
    // Shared: the file fills the bones in once the whole tree is built.
    std::shared_ptr<SerializedTransformDictionary> Bones = std::make_shared<SerializedTransformDictionary>();
};

} // namespace qv
