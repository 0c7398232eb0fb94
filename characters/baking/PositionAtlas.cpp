/*
 * Finds where each part belongs in the atlas by reading a lookup texture in which every region is
 * painted in a part's colour. GetAtlasCoords lists all pixels through BuildCoords, then has
 * FindCoords turn the first and last pixel of each colour into a rect, which it hands to the
 * matching items. The scan order of BuildCoords is what makes those two pixels opposite corners,
 * so the two methods must change together.
 */
#include "characters/baking/PositionAtlas.h"

#include "engine/Log.h"
#include "engine/Mathf.h"
#include "engine/Resources.h"
#include "engine/Texture.h"

namespace qv {

// Eyes and Gums share one colour on purpose of layout: they get equal rects, and the baker merges
// their images.
const std::vector<std::pair<CharacterParts, engine::Color>>& PositionAtlas::lookupColors() {
    static const std::vector<std::pair<CharacterParts, engine::Color>> colors = {
        {CharacterParts::Head, {1, 0, 0, 1}},       {CharacterParts::Top, {0, 1, 0, 1}},
        {CharacterParts::Bottom, {0, 0, 1, 1}},     {CharacterParts::Hair, {1, 1, 0, 1}},
        {CharacterParts::Eyes, {1, 0, 1, 1}},       {CharacterParts::Gums, {1, 0, 1, 1}},
        {CharacterParts::Shoes, {0, 1, 1, 1}},      {CharacterParts::Accessories, {1, 1, 1, 1}},
        {CharacterParts::Facialhair, {0, 0, 0, 1}},
    };
    return colors;
}

std::shared_ptr<const engine::Texture2D> PositionAtlas::lookupTable() {
    // Loaded on first use and kept. A failure is kept as well: the null result is not tried again.
    static const std::shared_ptr<const engine::Texture2D> table = []() -> std::shared_ptr<const engine::Texture2D> {
        auto bytes = engine::Resources::LoadBytes(kLookupResource);
        if (!bytes) {
            engine::Log::Error(std::string("The atlas lookup texture is missing: ") + kLookupResource);
            return nullptr;
        }
        auto texture = std::make_shared<engine::Texture2D>(1, 1, engine::TextureFormat::RGBA32, false);
        if (!texture->LoadImage(*bytes)) return nullptr;
        return texture;
    }();
    return table;
}

PositionAtlas::PositionAtlas() : lookup_(lookupTable()) {}

PositionAtlas::PositionAtlas(std::shared_ptr<const engine::Texture2D> lookup) : lookup_(std::move(lookup)) {}

void PositionAtlas::GetAtlasCoords(std::span<TextureItem> textureItems) {
    // An empty list has nothing to lay out.
    if (textureItems.empty() || !lookup_) return;
    BuildCoords();
    for (const auto& [part, color] : lookupColors()) {
        // Items of the same part share one rect object, so a change through one shows in the
        // others. Without a lookup texture this is not reached and the rects stay as they were.
        auto rect = std::make_shared<InternalRect>(FindCoords(color));
        for (TextureItem& item : textureItems) {
            if (item.part == part) item.rect = rect;
        }
    }
}

void PositionAtlas::BuildCoords() {
    foundColors.clear();
    if (!lookup_) return;
    const int w = lookup_->Width(), h = lookup_->Height();
    foundColors.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // Column by column, rows rising within each: the first match of a solid rectangle is its
    // lowest left pixel, the last its highest right one.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            foundColors.push_back({engine::Vector2(static_cast<float>(x), static_cast<float>(y)), lookup_->GetPixel(x, y)});
        }
    }
}

InternalRect PositionAtlas::FindCoords(const engine::Color& color) const {
    const float w = lookup_ ? static_cast<float>(lookup_->Width()) : 1.0f;
    bool found = false;
    engine::Vector2 first, last;
    for (const ColorCoords& c : foundColors) {
        // Alpha is not compared, only the three colour channels.
        if (engine::Mathf::Approximately(c.color.r, color.r) && engine::Mathf::Approximately(c.color.g, color.g) &&
            engine::Mathf::Approximately(c.color.b, color.b)) {
            if (!found) first = c.coord;
            last = c.coord;
            found = true;
        }
    }
    InternalRect r;
    // A colour that is not in the texture gives the single pixel at the origin, not an empty rect.
    if (!found) first = last = engine::Vector2(0, 0);
    r.left = first.x / w;
    r.top = first.y / w;
    // Both corners belong to the region, hence the one added, which also keeps the ratios from
    // dividing by zero for a solid rectangle. With a width of 64, corners (16, 0) and (31, 7) give
    // left 0.25, top 0, width 0.25, height 0.125, and ratios 0.5 and 2.
    r.width = (last.x - first.x + 1.0f) / w;
    r.height = (last.y - first.y + 1.0f) / w;
    r.widthRatio = r.height / r.width;
    r.heightRatio = r.width / r.height;
    return r;
}

} // namespace qv
