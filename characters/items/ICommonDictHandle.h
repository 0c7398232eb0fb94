#pragma once
// What every named dictionary of an item file answers, whatever its value type: a caller that
// holds only this handle gets its values as Items. Through a named dictionary itself the typed
// forms answer instead (see CommonDictHandle).
#include "characters/items/DescriptorBase.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace qv {

class ICommonDictHandle {
public:
    // A value of any named dictionary: a variation descriptor, a bone, or none.
    class Item {
    public:
        Item() = default;
        template <class D, class = std::enable_if_t<std::is_base_of_v<DescriptorBase, D>>>
        Item(std::shared_ptr<D> descriptor) {
            if (descriptor) value_ = std::shared_ptr<DescriptorBase>(std::move(descriptor));
        }
        // A bone that is gone is none.
        Item(engine::Ref<engine::Transform> bone) {
            if (bone.Get()) value_ = std::move(bone);
        }

        bool HasValue() const { return !std::holds_alternative<std::monostate>(value_); }
        friend bool operator==(const Item&, const Item&) = default;
        // The descriptor when it is a T (null otherwise), or for T = engine::Transform the bone.
        template <class T>
        auto As() const {
            if constexpr (std::is_same_v<T, engine::Transform>) {
                const auto* bone = std::get_if<engine::Ref<engine::Transform>>(&value_);
                return bone ? *bone : engine::Ref<engine::Transform>();
            } else {
                static_assert(std::is_base_of_v<DescriptorBase, T>, "an item is a descriptor or a bone");
                const auto* descriptor = std::get_if<std::shared_ptr<DescriptorBase>>(&value_);
                return descriptor ? std::dynamic_pointer_cast<T>(*descriptor) : std::shared_ptr<T>();
            }
        }

    private:
        std::variant<std::monostate, std::shared_ptr<DescriptorBase>, engine::Ref<engine::Transform>> value_;
    };

    // The live value list, read as Items: it follows the dictionary's later changes. Valid while
    // the dictionary lives.
    class Values {
    public:
        template <class V>
        explicit Values(const std::vector<V>& list)
            : list_(&list),
              count_([](const void* l) { return static_cast<const std::vector<V>*>(l)->size(); }),
              at_([](const void* l, std::size_t i) { return Item((*static_cast<const std::vector<V>*>(l))[i]); }) {}

        std::size_t size() const { return count_(list_); }
        // None past the end.
        Item operator[](std::size_t i) const { return i < size() ? at_(list_, i) : Item(); }

    private:
        const void* list_;
        std::size_t (*count_)(const void*);
        Item (*at_)(const void*, std::size_t);
    };

    virtual ~ICommonDictHandle() = default;

    virtual bool ContainsItem(const std::string& key) const = 0;
    virtual void RemoveItem(const std::string& key) = 0;
    // The live key list itself.
    virtual std::vector<std::string>& GetKeys() = 0;
    // Adds the item only when it is of the dictionary's value type; the first value of a key stays.
    virtual void AddItem(const std::string& key, const Item& item) = 0;
    virtual Values GetValues() const = 0;
    virtual void Clear() = 0;
    // The value at the key's index as the lists stand: none for a missing key or past the values.
    virtual Item GetItem(const std::string& key) const = 0;

    // The value at the key's index when it is a T; none otherwise, never a failure.
    template <class T>
    auto GetItem(const std::string& key) const {
        return GetItem(key).template As<T>();
    }

protected:
    ICommonDictHandle() = default;
    ICommonDictHandle(const ICommonDictHandle&) = default;
    ICommonDictHandle& operator=(const ICommonDictHandle&) = default;
};

} // namespace qv
