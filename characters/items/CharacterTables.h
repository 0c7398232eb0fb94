#pragma once
// The variation tables on the root object of an item with colours, textures or sets. Fields in
// the file's order; readers walk them in VariationOrder's.
#include "characters/items/SerializedNamedDictionary.h"
#include "engine/Component.h"

namespace qv {

class CharacterTables : public engine::Component {
public:
    SerializedGradientDictionary ColorVariations;
    SerializedGradientDictionary SkinVariations;
    SerializedGradientDictionary HairColorVariations;
    SerializedGradientDictionary EyeColorVariations;
    SerializedGradientDictionary LipColorVariations;
    SerializedTextureDictionary PatternVariations;
    SerializedTextureDictionary MakeupTextures;
    SerializedTextureDictionary EyebrowTextures;
    SerializedSetDictionary Sets;
};

} // namespace qv
