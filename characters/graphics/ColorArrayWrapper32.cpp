/*
 * Does for 32-bit colours what ColorArrayWrapper does for float ones, with its ID from the same
 * clock.
 */
#include "characters/graphics/ColorArrayWrapper32.h"

#include "characters/graphics/ColorArrayWrapper.h"

namespace qv {

void ColorArrayWrapper32::ConstructInstance(int width, int height, ItemSettings) {
    ColorArrayItem.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), engine::Color32());
    Width = width;
    Height = height;
    ID = ColorArrayWrapper::MillisecondNow();
}

void ColorArrayWrapper32::Destroy(bool) {
    ColorArrayItem.clear();
    // clear() alone keeps the capacity; this asks for the memory back.
    ColorArrayItem.shrink_to_fit();
}

} // namespace qv
