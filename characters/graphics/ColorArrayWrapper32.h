#pragma once
// A pooled array of 32-bit colours, width x height.
#include "characters/graphics/WrapperBase.h"
#include "engine/Color.h"

#include <vector>

namespace qv {

class ColorArrayWrapper32 : public WrapperBase {
public:
    std::vector<engine::Color32> ColorArrayItem;

    void ConstructInstance(int width, int height, ItemSettings settings) override;
    void Destroy(bool editorMode) override;
};

} // namespace qv
