#pragma once
// The bones of a skeleton by name, held weakly: they belong to the skeleton's loaded tree.
#include "characters/items/SerializedNamedDictionary.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

#include <string>
#include <utility>

namespace qv {

class SerializedTransformDictionary : public SerializedNamedDictionary<engine::Ref<engine::Transform>> {
    using Bone = engine::Ref<engine::Transform>;
    using Typed = SerializedEngineDictionary<std::string, Bone>;

public:
    // dictionary[name] reads as the index read; dictionary[name] = bone replaces the bone of a
    // present name and adds none. Lives only as long as the expression that made it.
    class Slot {
    public:
        Slot(SerializedTransformDictionary& dictionary, std::string key) : dictionary_(&dictionary), key_(std::move(key)) {}
        Slot(const Slot&) = default;

        Slot& operator=(Bone bone) {
            dictionary_->ChangeValue(key_, std::move(bone));
            return *this;
        }
        Slot& operator=(const Slot& other) { return *this = static_cast<Bone>(other); }

        operator Bone() const { return dictionary_->Typed::operator[](key_); }
        engine::Transform* Get() const { return static_cast<Bone>(*this).Get(); }

    private:
        SerializedTransformDictionary* dictionary_;
        std::string key_;
    };

    Slot operator[](const std::string& key) { return Slot(*this, key); }
};

} // namespace qv
