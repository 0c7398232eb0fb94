#pragma once
// Entries in insertion order, scanned on every access; a larger number is a higher priority and
// the earliest of equal priorities comes first. Not a heap. Not thread-safe.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace qv {

template <class T> class PriorityQueue {
public:
    std::vector<T> Values;
    std::vector<int32_t> Priorities;

    int NumItems() const { return static_cast<int>(Values.size()); }

    void Enqueue(T value, int32_t priority) {
        Values.push_back(std::move(value));
        Priorities.push_back(priority);
    }

    // Throws std::out_of_range on an empty queue.
    const T& Peek() const { return Values[Best()]; }

    void Dequeue(T& value, int32_t& priority) {
        size_t best = Best();
        value = std::move(Values[best]);
        priority = Priorities[best];
        Values.erase(Values.begin() + static_cast<std::ptrdiff_t>(best));
        Priorities.erase(Priorities.begin() + static_cast<std::ptrdiff_t>(best));
    }

    void RemoveEntry(const std::function<bool(const T&)>& predicate) {
        for (size_t i = 0; i < Values.size(); ++i) {
            if (predicate(Values[i])) {
                Values.erase(Values.begin() + static_cast<std::ptrdiff_t>(i));
                Priorities.erase(Priorities.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }

    std::vector<T>& GetValues() { return Values; }
    const std::vector<T>& GetValues() const { return Values; }

    void Clear() {
        Values.clear();
        Priorities.clear();
    }

private:
    size_t Best() const {
        if (Values.empty()) throw std::out_of_range("PriorityQueue is empty");
        size_t best = 0;
        for (size_t i = 1; i < Priorities.size(); ++i) {
            if (Priorities[i] > Priorities[best]) best = i;
        }
        return best;
    }
};

} // namespace qv
