// The atlas layout by key colours, the square slots and coordinate mapping, the dilation and the
// gums mask: the pixel rules the stored characters were baked with.
#include "characters/baking/TextureBakingUtilities.h"
#include "characters/graphics/GraphicsMemoryPool.h"
#include "engine/Texture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace qv {
namespace {

using Pixels = TextureBakingUtilities::Pixels;

// An 8 x 8 lookup: red 3 wide and 2 high at column 1, row 2; green one pixel at (7, 7); the rest grey.
std::shared_ptr<engine::Texture2D> SmallLookup() {
    // With a side of 8, each position and size is a multiple of one eighth, which a float holds
    // exactly. The grey goes in first, since the coloured pixels overwrite it.
    auto t = std::make_shared<engine::Texture2D>(8, 8, engine::TextureFormat::RGBA32, false);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) t->SetPixel(x, y, {0.5f, 0.5f, 0.5f, 1});
    for (int y = 2; y < 4; ++y)
        for (int x = 1; x < 4; ++x) t->SetPixel(x, y, {1, 0, 0, 0.2f});  // alpha is not compared
    t->SetPixel(7, 7, {0, 1, 0, 1});
    return t;
}

// The red region is deliberately wider than high, 3 by 2 pixels, so that using the width anywhere
// in place of the height changes the numbers.
TEST(AtlasLayout, AWideRegionGivesASquareSlotOfItsHeight) {
    PositionAtlas atlas(SmallLookup());
    std::vector<TextureItem> items(3);
    items[0].part = CharacterParts::Head;
    items[1].part = CharacterParts::Head;
    items[2].part = CharacterParts::Top;
    atlas.GetAtlasCoords(items);
    ASSERT_TRUE(items[0].rect);
    // Comparing shared pointers compares addresses: both head items must hold the same object, not
    // two equal ones.
    EXPECT_EQ(items[0].rect, items[1].rect) << "one region object per part";
    const InternalRect& r = *items[0].rect;
    EXPECT_FLOAT_EQ(r.X(), 1.0f / 8);
    EXPECT_FLOAT_EQ(r.Y(), 2.0f / 8);
    EXPECT_FLOAT_EQ(r.Width(), 3.0f / 8);
    EXPECT_FLOAT_EQ(r.Height(), 2.0f / 8);
    // WidthRatio is height over width, 2 / 3, and HeightRatio is its inverse. Multiplying a width
    // by its ratio therefore gives the height.
    EXPECT_FLOAT_EQ(r.WidthRatio(), 2.0f / 3);
    EXPECT_FLOAT_EQ(r.HeightRatio(), 3.0f / 2);
    const auto slot = TextureBakingUtilities::SlotOf(r, 1024, 1024);
    // The side is 2 / 8 of 1024, which is 256; the region's own width of 3 / 8 would give 384.
    EXPECT_EQ(slot.width, 256) << "not 384";
    EXPECT_EQ(slot.height, 256);
    EXPECT_EQ(slot.x, 128);
    EXPECT_EQ(slot.y, 256);
    const std::vector<engine::Vector2> uv = {{0, 0}, {1, 1}, {0.5f, 0.25f}};
    const auto mapped = TextureBakingUtilities::ScaleUVsByRect(uv, r);
    ASSERT_EQ(mapped.size(), 3u);
    EXPECT_FLOAT_EQ(mapped[0].x, 128.0f / 1024);
    EXPECT_FLOAT_EQ(mapped[0].y, 256.0f / 1024);
    EXPECT_FLOAT_EQ(mapped[1].x, 384.0f / 1024) << "the same 256 square as the render";
    EXPECT_FLOAT_EQ(mapped[1].y, 512.0f / 1024);
    // Worked through: 0.5 * 0.25 + 0.125 is 0.25, or 256 / 1024, and for v 0.25 * 0.25 + 0.25 is
    // 0.3125, or 320 / 1024.
    EXPECT_FLOAT_EQ(mapped[2].x, (128.0f + 128.0f) / 1024);
    EXPECT_FLOAT_EQ(mapped[2].y, (256.0f + 64.0f) / 1024);

    // The single green pixel has the same first and last position, yet its region must be one
    // pixel in size, not zero.
    const InternalRect& one = *items[2].rect;
    EXPECT_FLOAT_EQ(one.X(), 7.0f / 8);
    EXPECT_FLOAT_EQ(one.Height(), 1.0f / 8);
}

TEST(AtlasLayout, AColourFoundNowhereGivesOnePixelAtTheOrigin) {
    PositionAtlas atlas(SmallLookup());
    // FindCoords is tested directly here, without GetAtlasCoords, so the list of colours has to be
    // built first.
    atlas.BuildCoords();
    EXPECT_EQ(atlas.foundColors.size(), 64u);
    // Entry 1 is column 0, row 1. The scan order matters because a region is defined by the first
    // and last match found.
    EXPECT_EQ(atlas.foundColors[1].coord.y, 1.0f) << "column by column, rows within";
    const InternalRect r = atlas.FindCoords({0, 0, 1, 1});
    EXPECT_FLOAT_EQ(r.X(), 0);
    EXPECT_FLOAT_EQ(r.Y(), 0);
    EXPECT_FLOAT_EQ(r.Width(), 1.0f / 8);
    EXPECT_FLOAT_EQ(r.Height(), 1.0f / 8);
}

TEST(AtlasLayout, AnEmptyListIsLaidOutAsNothing) {
    PositionAtlas atlas(SmallLookup());
    std::vector<TextureItem> none;
    atlas.GetAtlasCoords(none);
    // With no items the lookup is not even scanned, so no colours are collected.
    EXPECT_TRUE(atlas.foundColors.empty());
}

TEST(AtlasLayout, TheShippedLookupGivesEveryPartAPooledSlotInsideTheAtlas) {
    // Stops the test early if the resource is absent, since the items would then keep null
    // regions.
    ASSERT_TRUE(PositionAtlas::lookupTable()) << "resources/Textures/CharacterCreatorAtlasLookup";
    PositionAtlas atlas;
    std::vector<TextureItem> items;
    for (const auto& [part, colour] : PositionAtlas::lookupColors()) {
        items.emplace_back();
        items.back().part = part;
    }
    atlas.GetAtlasCoords(items);
    std::map<CharacterParts, TextureBakingUtilities::Slot> slots;
    for (const TextureItem& item : items) {
        ASSERT_TRUE(item.rect) << CharacterPartName(item.part);
        const auto s = TextureBakingUtilities::SlotOf(*item.rect, 1024, 1024);
        // One rounding error in the slot computation would show here as 255 or 511.
        EXPECT_TRUE(s.width == 256 || s.width == 512) << CharacterPartName(item.part) << " " << s.width;
        EXPECT_EQ(s.width, s.height);
        EXPECT_LE(s.x + s.width, 1024);
        EXPECT_LE(s.y + s.height, 1024);
        slots[item.part] = s;
    }
    EXPECT_EQ(items[4].rect, items[4].rect);
    const auto eyes = slots[CharacterParts::Eyes], gums = slots[CharacterParts::Gums];
    EXPECT_EQ(eyes.x, gums.x);
    EXPECT_EQ(eyes.y, gums.y);
    EXPECT_EQ(slots[CharacterParts::Head].x, 0);
    EXPECT_EQ(slots[CharacterParts::Head].y, 0);
    EXPECT_EQ(slots[CharacterParts::Head].width, 512);
    // No two parts but eyes and gums overlap.
    for (const auto& [a, sa] : slots) {
        for (const auto& [b, sb] : slots) {
            // Skipping a >= b drops each part's comparison with itself and the mirrored pairs, so
            // a pair is checked once.
            if (a >= b || (a == CharacterParts::Eyes && b == CharacterParts::Gums)) continue;
            // Two rectangles are apart if one ends before the other starts on either axis. The <=
            // lets neighbours touch: a slot from 0 with width 512 is apart from one starting at
            // 512.
            const bool apart = sa.x + sa.width <= sb.x || sb.x + sb.width <= sa.x || sa.y + sa.height <= sb.y ||
                               sb.y + sb.height <= sa.y;
            EXPECT_TRUE(apart) << CharacterPartName(a) << " and " << CharacterPartName(b);
        }
    }
}

Pixels Filled(int w, int h, engine::Color32 c) { return Pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), c); }

TEST(AtlasDilation, PixelsBelowTheThresholdTakeTheWindowMaximumOpaque) {
    const int w = 16;
    // Everything starts transparent, so apart from the pixels set below, each one goes through the
    // window search.
    Pixels src = Filled(w, w, {0, 0, 0, 0});
    auto at = [&](int r, int c) -> engine::Color32& { return src[static_cast<std::size_t>(r * w + c)]; };
    at(8, 8) = {200, 10, 30, 255};
    at(8, 9) = {20, 120, 40, 255};
    at(2, 2) = {50, 60, 70, 199};  // below: replaced
    at(2, 12) = {50, 60, 70, 200}; // at the threshold: kept
    const Pixels out = TextureBakingUtilities::DilatePixels(src, w, w, 6, 200.0f);
    auto o = [&](int r, int c) { return out[static_cast<std::size_t>(r * w + c)]; };
    EXPECT_EQ(o(8, 8), (engine::Color32{200, 10, 30, 255})) << "covered pixels stay";
    EXPECT_EQ(o(2, 12), (engine::Color32{50, 60, 70, 200}));
    // The window here is cut to rows and columns 0 to 4, which hold no other coloured pixel. Only
    // the alpha changes, from 199 to 255.
    EXPECT_EQ(o(2, 2), (engine::Color32{50, 60, 70, 255})) << "its own colour is the window's largest";
    // Window rows r-3 .. r+2 and columns c-3 .. c+2, channels taken one by one: a coloured pixel
    // reaches two pixels before it and three after it.
    EXPECT_EQ(o(7, 7), (engine::Color32{200, 120, 40, 255}));
    EXPECT_EQ(o(6, 6), (engine::Color32{200, 10, 30, 255})) << "two before (the green pixel is three columns on)";
    // Its rows are 2 to 7, which end just before the coloured row 8.
    EXPECT_EQ(o(5, 6), (engine::Color32{0, 0, 0, 255})) << "not three";
    EXPECT_EQ(o(11, 11), (engine::Color32{200, 120, 40, 255})) << "three after";
    // Its window starts at row 9, just after the coloured row.
    EXPECT_EQ(o(12, 12), (engine::Color32{0, 0, 0, 255})) << "not four";
    EXPECT_EQ(o(15, 0), (engine::Color32{0, 0, 0, 255})) << "far from colour: opaque black";
}

TEST(AtlasDilation, TheWindowIsCutAtTheBorder) {
    const int w = 8;
    Pixels src = Filled(w, w, {0, 0, 0, 0});
    auto index = [w](int r, int c) { return static_cast<std::size_t>(r * w + c); };
    src[index(0, 0)] = {90, 80, 70, 255};
    src[index(1, 0)] = {5, 6, 7, 255};  // right after the end of row 0 in memory
    src[index(7, 7)] = {10, 20, 30, 255};
    const Pixels out = TextureBakingUtilities::DilatePixels(src, w, w, 6, 200.0f);
    // The window holds both pixels of column 0, and (0, 0) is larger in each channel.
    EXPECT_EQ(out[index(2, 2)], (engine::Color32{90, 80, 70, 255}));
    EXPECT_EQ(out[index(7, 5)], (engine::Color32{10, 20, 30, 255}));
    // This pixel sits at index 7 and the coloured (1, 0) at index 8. Without the cut at the last
    // column, the window would pick up that colour from the opposite side.
    EXPECT_EQ(out[index(0, 7)], (engine::Color32{0, 0, 0, 255})) << "the window does not run on into the next row";
    // Rows and columns 1 to 6 miss the coloured pixels in both corners and in column 0 by one
    // step.
    EXPECT_EQ(out[index(4, 4)], (engine::Color32{0, 0, 0, 255}));
}

TEST(AtlasDilation, ASquareImageIsDilatedOnAWorkerAndANonSquareOneNot) {
    std::atomic<int> calls{0};
    std::optional<Pixels> result;
    // The eight pixels match 4 x 2, so it is the shape alone that is refused. The callback has run
    // by the time Dilate returns, so its results can be read at once.
    std::thread none = TextureBakingUtilities::Dilate(Filled(4, 2, {}), 4, 2, 6, 200, [&](std::optional<Pixels> p) {
        ++calls;
        result = std::move(p);
    });
    EXPECT_FALSE(none.joinable());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(result);

    std::thread::id worker;
    std::thread t = TextureBakingUtilities::Dilate(Filled(4, 4, {1, 2, 3, 0}), 4, 4, 6, 200, [&](std::optional<Pixels> p) {
        worker = std::this_thread::get_id();
        result = std::move(p);
    });
    ASSERT_TRUE(t.joinable());
    // The worker writes the plain variables worker and result; joining before reading them is what
    // makes the reads free of a data race.
    t.join();
    EXPECT_NE(worker, std::this_thread::get_id());
    ASSERT_TRUE(result);
    // The pixels are equal and have alpha 0, so the window maximum is the same colour and only the
    // alpha becomes 255.
    EXPECT_EQ((*result)[5], (engine::Color32{1, 2, 3, 255}));

    // Sizes that do not match the pixels give no result rather than reading past them.
    result.reset();
    calls = 0;
    // Calling the job directly passes over the square check of Dilate, which 4 x 4 would pass
    // anyway, and reaches the pixel count check: 9 against 16.
    TextureBakingUtilities::DilateJob(Filled(3, 3, {}), 4, 4, 6, 200.0f, [&](std::optional<Pixels> p) {
        ++calls;
        result = std::move(p);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(result);
}

TEST(AtlasMask, AnyAlphaAboveZeroTakesTheMaskPixelWhole) {
    auto base = GraphicsMemoryPool::GetTexture(256, 256, true)->TextureItem;
    auto mask = GraphicsMemoryPool::GetTexture(256, 256, true)->TextureItem;
    Pixels b = Filled(256, 256, {10, 20, 30, 255});
    Pixels m = Filled(256, 256, {0, 0, 0, 0});
    // Alpha 1 is the smallest value above zero; an ordinary blend would leave the base almost
    // unchanged there.
    m[0] = {200, 100, 50, 1};
    m[1] = {200, 100, 50, 128};
    m[2] = {7, 8, 9, 255};
    base->SetPixels32(b);
    mask->SetPixels32(m);
    // The call gives both inputs back to the pool, so from here on base serves only for comparing
    // addresses.
    auto out = TextureBakingUtilities::CombineTextureAlphaMask(base, mask);
    ASSERT_TRUE(out);
    EXPECT_NE(out, base);
    EXPECT_EQ(out->Width(), 256);
    const Pixels r = out->GetPixels32();
    // Only colour channels are checked, as the result is requested without alpha.
    EXPECT_EQ(r[0].r, 200) << "alpha 1 of 255 is no blend";
    EXPECT_EQ(r[1].g, 100);
    EXPECT_EQ(r[2].b, 9);
    EXPECT_EQ(r[3].r, 10) << "transparent mask: the base stays";
    EXPECT_EQ(r[3].b, 30);
    // The result may come from the pool as well, and returning it is up to whoever receives it.
    GraphicsMemoryPool::ReleaseTexture(out.get());
}

TEST(AtlasMask, DifferentWidthsOrAMissingTextureGiveTheBase) {
    auto base = std::make_shared<engine::Texture2D>(256, 256, engine::TextureFormat::ARGB32, false);
    auto narrow = std::make_shared<engine::Texture2D>(128, 256, engine::TextureFormat::ARGB32, false);
    // The heights are equal, so the width alone decides. These textures are created outside the
    // pool, which is not involved on these early returns.
    EXPECT_EQ(TextureBakingUtilities::CombineTextureAlphaMask(base, narrow), base);
    EXPECT_EQ(TextureBakingUtilities::CombineTextureAlphaMask(base, nullptr), base);
    // A missing base is itself what comes back, so callers must expect null in that case.
    EXPECT_EQ(TextureBakingUtilities::CombineTextureAlphaMask(nullptr, narrow), nullptr);
}

TEST(AtlasItems, DestroyRunsTheFinishActionOrDropsTheMap) {
    TextureItem a;
    int finished = 0;
    a.Finish = [&] { ++finished; };
    a.diffuseMap = std::make_shared<engine::Texture2D>(4, 4);
    a.rect = std::make_shared<InternalRect>();
    a.Destroy();
    EXPECT_EQ(finished, 1);
    // The action here only counts, so the map is still held: with Finish set, Destroy leaves the
    // map alone.
    EXPECT_TRUE(a.diffuseMap) << "the action owns the clean-up";
    EXPECT_FALSE(a.rect);
    // Without an action, Destroy drops the item's own reference to the map.
    TextureItem b;
    b.diffuseMap = std::make_shared<engine::Texture2D>(4, 4);
    b.Destroy();
    EXPECT_FALSE(b.diffuseMap);
}

} // namespace
} // namespace qv
