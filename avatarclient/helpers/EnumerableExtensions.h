#pragma once
// A dictionary from items and a key selector that tolerates a missing source, items without a key
// (the selector answers std::nullopt) and repeated keys (the last item wins).
#include <optional>
#include <unordered_map>
#include <vector>

namespace qv {

class EnumerableExtensions {
public:
    template <class Key, class Item, class Range, class Selector>
    static std::unordered_map<Key, Item> ToSafeDictionary(const Range* source, Selector keySelector) {
        std::unordered_map<Key, Item> out;
        if (!source) return out;
        if constexpr (requires { source->size(); }) out.reserve(source->size());
        for (const Item& item : *source) {
            std::optional<Key> key = keySelector(item);
            if (key) out.insert_or_assign(std::move(*key), item);
        }
        return out;
    }
};

} // namespace qv
