#include "characters/baking/TextureItem.h"

#include "engine/Texture.h"

namespace qv {

void TextureItem::Destroy() {
    if (Finish) {
        // A copy: the action may drop the item's own state.
        std::function<void()> finish = std::move(Finish);
        finish();
    } else {
        diffuseMap.reset();
    }
    mesh = nullptr;
    material = nullptr;
    Finish = nullptr;
    rect.reset();
}

} // namespace qv
