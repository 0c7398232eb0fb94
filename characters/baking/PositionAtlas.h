#pragma once
// The atlas layout: each part's region is where its key colour lies in the lookup texture
// "Textures/CharacterCreatorAtlasLookup" (square; one rectangle per key colour).
#include "characters/baking/ColorCoords.h"
#include "characters/baking/InternalRect.h"
#include "characters/baking/TextureItem.h"
#include "characters/data/CharacterParts.h"
#include "engine/Color.h"

#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace engine {
class Texture2D;
}

namespace qv {

class PositionAtlas {
public:
    static constexpr const char* kLookupResource = "Textures/CharacterCreatorAtlasLookup";

    // The parts' key colours in layout order; eyes and gums share one.
    static const std::vector<std::pair<CharacterParts, engine::Color>>& lookupColors();
    // Loaded on first use; null (logged) when the resource is missing or no image.
    static std::shared_ptr<const engine::Texture2D> lookupTable();

    // Over the shipped lookup texture, or another one (tests).
    PositionAtlas();
    explicit PositionAtlas(std::shared_ptr<const engine::Texture2D> lookup);

    // Every item gets the region of its part's key colour (one region object per colour). An empty
    // list, or no lookup texture, leaves the items as they are.
    void GetAtlasCoords(std::span<TextureItem> textureItems);
    void BuildCoords();
    // The first and last pixel of the colour (alpha ignored); a one-pixel region at the origin
    // for a colour found nowhere.
    InternalRect FindCoords(const engine::Color& color) const;

    std::vector<ColorCoords> foundColors;

private:
    std::shared_ptr<const engine::Texture2D> lookup_;
};

} // namespace qv
