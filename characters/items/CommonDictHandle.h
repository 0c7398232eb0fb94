#pragma once
// The handle's operations over a dictionary's lists, values taken and given as Items. A named
// dictionary's typed GetItem and GetValues hide the Item forms, so callers that name the
// dictionary get its own value type and only a caller holding ICommonDictHandle gets Items.
#include "characters/items/ICommonDictHandle.h"
#include "characters/items/SerializedEngineDictionary.h"

#include <string>
#include <utility>
#include <vector>

namespace qv {

template <class V>
class CommonDictHandle : public SerializedEngineDictionary<std::string, V>, public ICommonDictHandle {
    using Lists = SerializedEngineDictionary<std::string, V>;

public:
    using ICommonDictHandle::Item;
    using ICommonDictHandle::Values;

    bool ContainsItem(const std::string& key) const override { return Lists::ContainsItem(key); }
    void RemoveItem(const std::string& key) override { Lists::Remove(key); }
    std::vector<std::string>& GetKeys() override { return this->keys; }
    const std::vector<std::string>& GetKeys() const { return this->keys; }
    void AddItem(const std::string& key, V item) { Lists::Add(key, std::move(item)); }
    void AddItem(const std::string& key, const Item& item) override {
        if (auto value = ValueOf(item)) Lists::Add(key, std::move(value));
    }
    Values GetValues() const override { return Values(this->values); }
    void Clear() override { Lists::Clear(); }
    Item GetItem(const std::string& key) const override { return Item(Lists::GetItem(key)); }

private:
    // The item as the value type; none when it is of another type.
    static V ValueOf(const Item& item) {
        if constexpr (std::is_same_v<V, engine::Ref<engine::Transform>>) {
            return item.As<engine::Transform>();
        } else {
            return item.As<typename V::element_type>();
        }
    }
};

} // namespace qv
