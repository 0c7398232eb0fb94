#pragma once
// Memory release and array filling.
#include "host/platform/CrashHelp.h"

#include <algorithm>
#include <functional>
#include <span>
#include <stdexcept>

namespace qv {

class MemHelp {
public:
    // Unloads every engine asset that nothing references, then returns freed heap memory to the
    // system. Main thread only.
    static void CollectAndUnloadResources();

    template <class T> static void ArrayFill(std::span<T> array, const T& value) {
        std::fill(array.begin(), array.end(), value);
    }

    // Repeats the pattern over the array: the pattern is copied to the start, then the filled
    // prefix onto itself, doubling each time. A pattern not shorter than the array (or an empty
    // one) is reported and leaves the array unchanged.
    template <class T> static void ArrayFill(std::span<T> array, std::span<const T> pattern) {
        try {
            if (pattern.size() >= array.size()) {
                throw std::invalid_argument("fillValue array length must be smaller than length of arrayToFill");
            }
            if (pattern.empty()) throw std::invalid_argument("fillValue array must not be empty");
            std::copy(pattern.begin(), pattern.end(), array.begin());
            for (size_t filled = pattern.size(); filled < array.size(); filled *= 2) {
                size_t n = std::min(filled, array.size() - filled);
                std::copy_n(array.begin(), n, array.begin() + static_cast<std::ptrdiff_t>(filled));
            }
        } catch (const std::exception& e) {
            CrashHelp::Report("MemHelp", e.what(), &e);
        }
    }
};

} // namespace qv
