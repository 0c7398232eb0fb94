#pragma once
// One pooled item: its identity in the pool, its size and whether someone holds it.
#include "characters/graphics/ItemSettings.h"

namespace qv {

class WrapperBase {
public:
    virtual ~WrapperBase() = default;

    int ID = 0;
    int Width = 0;
    int Height = 0;
    bool InUse = false;

    virtual void ConstructInstance(int width, int height, ItemSettings settings) = 0;
    // Frees the payload; the item is no longer valid afterwards.
    virtual void Destroy(bool editorMode) = 0;
};

} // namespace qv
