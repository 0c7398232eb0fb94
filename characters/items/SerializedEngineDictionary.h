#pragma once
// The dictionaries item files carry: two parallel lists, "keys" and "values", entry i being
// (keys[i], values[i]). A file whose lists differ in length is corrupt; a lookup through the
// index or TryGetValue then empties both. The lookups here are the typed forms the named
// dictionaries answer with (SerializedNamedDictionary).
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace qv {

template <class K, class V>
class SerializedEngineDictionary {
public:
    std::vector<K> keys;
    std::vector<V> values;

    // Keeps the first value of a key.
    void Add(const K& key, V value) {
        if (ContainsItem(key)) return;
        keys.push_back(key);
        values.push_back(std::move(value));
    }
    void Remove(const K& key) {
        const auto at = IndexOf(key);
        if (at < 0) return;
        keys.erase(keys.begin() + at);
        if (static_cast<std::size_t>(at) < values.size()) values.erase(values.begin() + at);
    }
    bool TryGetValue(const K& key, V& value) {
        value = V{};
        if (!Consistent()) return false;
        const auto at = IndexOf(key);
        if (at < 0) return false;
        value = values[static_cast<std::size_t>(at)];
        return true;
    }
    void ChangeValue(const K& key, V value) {
        const auto at = IndexOf(key);
        if (at >= 0 && static_cast<std::size_t>(at) < values.size()) values[static_cast<std::size_t>(at)] = std::move(value);
    }

    bool ContainsItem(const K& key) const { return IndexOf(key) >= 0; }
    void RemoveItem(const K& key) { Remove(key); }
    const std::vector<K>& GetKeys() const { return keys; }
    void AddItem(const K& key, V item) { Add(key, std::move(item)); }
    const std::vector<V>& GetValues() const { return values; }
    void Clear() {
        keys.clear();
        values.clear();
    }
    // The value at the key's index as it stands, without the length check; none past the values.
    V GetItem(const K& key) const {
        const auto at = IndexOf(key);
        if (at < 0 || static_cast<std::size_t>(at) >= values.size()) return V{};
        return values[static_cast<std::size_t>(at)];
    }
    // The value of a present key; none for a missing one and for corrupt lists (then emptied).
    V operator[](const K& key) {
        if (!Consistent()) return V{};
        return GetItem(key);
    }

private:
    std::ptrdiff_t IndexOf(const K& key) const {
        const auto it = std::find(keys.begin(), keys.end(), key);
        return it == keys.end() ? -1 : it - keys.begin();
    }
    bool Consistent() {
        if (keys.size() == values.size()) return true;
        Clear();
        return false;
    }
};

} // namespace qv
