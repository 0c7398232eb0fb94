#pragma once
// A key to a list of values. Keys keep the order in which they were first added. Lookups are a
// linear scan over the keys, which stay few. Not thread-safe.
#include <deque>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qv {

template <class K, class V> class MultiMapDictionary {
public:
    void Add(const K& key, V value) { ListFor(key).push_back(std::move(value)); }

    std::vector<K> Keys() const {
        std::vector<K> keys;
        keys.reserve(_dictionary.size());
        for (auto& entry : _dictionary) keys.push_back(entry.first);
        return keys;
    }

    // True for a key with a list, even an empty one.
    bool ContainsKey(const K& key) const { return Find(key) != nullptr; }

    // The key's own list; a key without one gets a new empty list stored under it.
    std::vector<V>& operator[](const K& key) { return ListFor(key); }

    // The default value for a key without a list; an index outside the list throws std::out_of_range.
    V GetItem(const K& key, int index) const {
        const std::vector<V>* list = Find(key);
        if (!list) return V{};
        if (index < 0 || static_cast<size_t>(index) >= list->size()) {
            throw std::out_of_range("MultiMapDictionary: index out of range");
        }
        return (*list)[static_cast<size_t>(index)];
    }

    void ClearItemsForKey(const K& key) {
        if (std::vector<V>* list = Find(key)) list->clear();
    }

    void Clear() { _dictionary.clear(); }

private:
    const std::vector<V>* Find(const K& key) const {
        for (auto& entry : _dictionary) {
            if (entry.first == key) return &entry.second;
        }
        return nullptr;
    }
    std::vector<V>* Find(const K& key) {
        return const_cast<std::vector<V>*>(static_cast<const MultiMapDictionary*>(this)->Find(key));
    }
    std::vector<V>& ListFor(const K& key) {
        if (std::vector<V>* list = Find(key)) return *list;
        _dictionary.emplace_back(key, std::vector<V>{});
        return _dictionary.back().second;
    }

    // A deque keeps references to the lists valid while keys are added.
    std::deque<std::pair<K, std::vector<V>>> _dictionary;
};

} // namespace qv
