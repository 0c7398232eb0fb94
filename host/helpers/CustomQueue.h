#pragma once
// First in, first out; the front is Values[0]. Empty reads give the default value. Not thread-safe.
#include <algorithm>
#include <vector>

namespace qv {

template <class T> class CustomQueue {
public:
    std::vector<T> Values;

    int NumItems() const { return static_cast<int>(Values.size()); }
    void Enqueue(T value) { Values.push_back(std::move(value)); }
    T Peek() const { return Values.empty() ? T{} : Values.front(); }
    T Dequeue() {
        if (Values.empty()) return T{};
        T value = std::move(Values.front());
        Values.erase(Values.begin());
        return value;
    }
    // The first occurrence from the front.
    bool Remove(const T& value) {
        auto it = std::find(Values.begin(), Values.end(), value);
        if (it == Values.end()) return false;
        Values.erase(it);
        return true;
    }
    void Clear() { Values.clear(); }
};

} // namespace qv
