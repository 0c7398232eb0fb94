#pragma once
// A pooled array of float colours, width x height.
#include "characters/graphics/WrapperBase.h"
#include "engine/Color.h"

#include <vector>

namespace qv {

class ColorArrayWrapper : public WrapperBase {
public:
    std::vector<engine::Color> ColorArrayItem;

    void ConstructInstance(int width, int height, ItemSettings settings) override;
    void Destroy(bool editorMode) override;

    // The millisecond of the wall clock: arrays tell themselves apart no better than that, which
    // is enough, since a release clears the item it is given.
    static int MillisecondNow();
};

} // namespace qv
