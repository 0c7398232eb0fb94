/*
 * Sizes and frees the storage of a pooled float colour array: construction fills width x height
 * default colours, Destroy gives the memory back.
 */
#include "characters/graphics/ColorArrayWrapper.h"

#include <chrono>

namespace qv {

int ColorArrayWrapper::MillisecondNow() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The remainder is taken before narrowing, since the full count since the epoch does not fit a
    // 32-bit int.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
}

void ColorArrayWrapper::ConstructInstance(int width, int height, ItemSettings) {
    ColorArrayItem.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), engine::Color());
    Width = width;
    Height = height;
    ID = MillisecondNow();
}

void ColorArrayWrapper::Destroy(bool) {
    ColorArrayItem.clear();
    ColorArrayItem.shrink_to_fit();
}

} // namespace qv
