#pragma once
// A dictionary with text keys as item files name it: its typed lookups for callers that know the
// value type, ICommonDictHandle for those that do not.
#include "characters/items/CommonDictHandle.h"
#include "characters/items/GradientDescriptor.h"
#include "characters/items/SetDescriptor.h"
#include "characters/items/TextureDescriptor.h"

#include <memory>
#include <string>

namespace qv {

template <class V>
class SerializedNamedDictionary : public CommonDictHandle<V> {
    using Typed = SerializedEngineDictionary<std::string, V>;

public:
    using Typed::GetItem;
    using Typed::GetValues;
};

using SerializedGradientDictionary = SerializedNamedDictionary<std::shared_ptr<GradientDescriptor>>;
using SerializedTextureDictionary = SerializedNamedDictionary<std::shared_ptr<TextureDescriptor>>;
using SerializedVariationDictionary = SerializedNamedDictionary<std::shared_ptr<DescriptorBase>>;
using SerializedSetDictionary = SerializedNamedDictionary<std::shared_ptr<SetDescriptor>>;

} // namespace qv
