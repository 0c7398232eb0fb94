#pragma once
// Last in, first out; the top is the last of Values. Empty reads give the default value. Not thread-safe.
#include <algorithm>
#include <vector>

namespace qv {

template <class T> class CustomStack {
public:
    std::vector<T> Values;

    int NumItems() const { return static_cast<int>(Values.size()); }
    void Push(T value) { Values.push_back(std::move(value)); }
    T Peek() const { return Values.empty() ? T{} : Values.back(); }
    T Pop() {
        if (Values.empty()) return T{};
        T value = std::move(Values.back());
        Values.pop_back();
        return value;
    }
    // The first occurrence from the bottom.
    bool Remove(const T& value) {
        auto it = std::find(Values.begin(), Values.end(), value);
        if (it == Values.end()) return false;
        Values.erase(it);
        return true;
    }
    void Clear() { Values.clear(); }
};

} // namespace qv
