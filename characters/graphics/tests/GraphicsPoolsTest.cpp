// The pools: which requests they serve, reuse after release, draining and shrinking, and the
// helpers that fill pooled textures.
#include <gtest/gtest.h>

#include "characters/graphics/GraphicsHelp.h"
#include "characters/graphics/GraphicsMemoryPool.h"
#include "characters/graphics/GraphicsMemoryPoolDecorator.h"
#include "characters/graphics/ShaderHelp.h"
#include "characters/graphics/SkinningUtilities.h"
#include "characters/graphics/TimeBlock.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"

#include <set>

namespace qv {
namespace {

// The pools are static and outlive a test, so they are emptied before and after each one;
// otherwise the item counts checked below would depend on which tests ran earlier.
class GraphicsPools : public ::testing::Test {
protected:
    void SetUp() override { Empty(); }
    void TearDown() override { Empty(); }
    static void Empty() {
        // Draining leaves up to three colour arrays of each small kind, five plain textures and
        // two with alpha, so the small pools are destroyed separately. Editor mode drops the
        // textures without waiting for a frame to end.
        GraphicsMemoryPool::DrainGraphicsPool(true);
        for (auto* pool : {&GraphicsMemoryPool::smallTexturePool(), &GraphicsMemoryPool::smallTexturePoolWithAlpha()}) {
            pool->DestroyItems(true);
        }
        GraphicsMemoryPool::smallColorArrayPool().DestroyItems(true);
        GraphicsMemoryPool::smallColorArrayPool32().DestroyItems(true);
    }
    // As a fixture member it is built before SetUp and destroyed after TearDown, so it exists
    // during both cleanups.
    engine::Scene scene;
};

// Runs through sizes and alpha flags, checking which pool answers and how the texture is set up.
TEST_F(GraphicsPools, TextureRequestsGoToThePoolOfTheirSize) {
    struct Case {
        int side;
        bool alpha;
        ItemPool<TextureWrapper>* pool;  // none: not served
        engine::TextureFormat format;
    };
    const Case cases[] = {
        {256, false, &GraphicsMemoryPool::smallTexturePool(), engine::TextureFormat::RGB24},
        {256, true, &GraphicsMemoryPool::smallTexturePoolWithAlpha(), engine::TextureFormat::ARGB32},
        {512, false, &GraphicsMemoryPool::mediumTexturePoolWithAlpha(), engine::TextureFormat::ARGB32},
        {512, true, &GraphicsMemoryPool::mediumTexturePoolWithAlpha(), engine::TextureFormat::ARGB32},
        {1024, false, &GraphicsMemoryPool::largeTexturePool(), engine::TextureFormat::RGB24},
        {1024, true, nullptr, {}},
        {300, false, nullptr, {}},
    };
    for (const Case& c : cases) {
        const auto texture = GraphicsMemoryPool::GetTexture(c.side, c.side, c.alpha);
        if (!c.pool) {
            EXPECT_EQ(texture, nullptr) << c.side << " " << c.alpha;
            continue;
        }
        ASSERT_TRUE(texture && texture->TextureItem) << c.side;
        EXPECT_TRUE(texture->InUse);
        // Each pool holds a single item here, because every case gives its texture back. The
        // second 512 case gets the item the first one made, so the last element is still the right
        // one.
        EXPECT_EQ(c.pool->ItemArray().back(), texture);
        EXPECT_EQ(texture->TextureItem->Width(), c.side);
        EXPECT_EQ(texture->TextureItem->Format(), c.format);
        EXPECT_FALSE(texture->TextureItem->MipChain());
        EXPECT_EQ(texture->TextureItem->WrapMode(), engine::TextureWrapMode::Clamp);
        EXPECT_TRUE(GraphicsMemoryPool::ReleaseTexture(texture->TextureItem.get()));
        EXPECT_FALSE(texture->InUse);
    }
}

// Two held items must differ in both wrapper and ID, since the ID is what a release is matched by.
TEST_F(GraphicsPools, HeldItemsAreDistinctAndAReleasedOneComesBack) {
    const auto first = GraphicsMemoryPool::GetTexture(256, 256, false);
    const auto second = GraphicsMemoryPool::GetTexture(256, 256, false);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_NE(first->ID, second->ID);
    EXPECT_TRUE(GraphicsMemoryPool::ReleaseTexture(first->TextureItem.get()));
    // The released item sits at the front of the vector and is the first free one, so it is handed
    // out again and the size stays at two.
    EXPECT_EQ(GraphicsMemoryPool::GetTexture(256, 256, false), first);
    EXPECT_EQ(GraphicsMemoryPool::smallTexturePool().ItemArray().size(), 2u);

    const auto array = GraphicsMemoryPool::GetColorArray(512, 512);
    ASSERT_TRUE(array);
    // A 512 square array holds 262144 colours.
    EXPECT_EQ(array->ColorArrayItem.size(), 512u * 512u);
    GraphicsMemoryPool::ReleaseColorArray(array);
    EXPECT_FALSE(array->InUse);
    EXPECT_EQ(GraphicsMemoryPool::GetColorArray(512, 512), array);
    EXPECT_EQ(GraphicsMemoryPool::GetColorArray(300, 300), nullptr);
    EXPECT_EQ(GraphicsMemoryPool::GetColorArray32(1024, 1024), nullptr);
    ASSERT_TRUE(GraphicsMemoryPool::GetColorArray32(256, 256));
}

// A refused release must leave the pooled items as they were and write the log line.
TEST_F(GraphicsPools, ATextureMadeElsewhereIsNotTakenBack) {
    std::vector<std::string> lines;
    // The sink captures the local vector by reference, so it has to be removed before the vector
    // goes out of scope.
    const int sink = engine::Log::AddSink([&](engine::LogLevel, std::string_view text) { lines.emplace_back(text); });
    // Same size and format as a pooled texture, so the small pools really are searched and only
    // the ID tells it apart.
    engine::Texture2D outside(256, 256, engine::TextureFormat::RGB24, false);
    const auto pooled = GraphicsMemoryPool::GetTexture(256, 256, false);
    EXPECT_FALSE(GraphicsMemoryPool::ReleaseTexture(&outside));
    // Null returns false before any pool is searched, and without logging.
    EXPECT_FALSE(GraphicsMemoryPool::ReleaseTexture(nullptr));
    EXPECT_TRUE(pooled->InUse);
    engine::Log::RemoveSink(sink);
    // Searches all lines, as the sink receives whatever else is logged in the meantime.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Unable to return texture to pool!"), lines.end());
}

// Seven items are held and the pool is cut to five, so indices 5 and 6 go while index 4 is the
// last to survive.
TEST_F(GraphicsPools, ShrinkingDestroysTheItemsPastTheSizeEvenWhenHeld) {
    auto& pool = GraphicsMemoryPool::smallTexturePool();
    std::vector<GraphicsMemoryPool::TexturePtr> held;
    for (int i = 0; i < 7; ++i) held.push_back(GraphicsMemoryPool::GetTexture(256, 256, false));
    pool.ShrinkPool(5, true);
    EXPECT_EQ(pool.ItemArray().size(), 5u);
    EXPECT_TRUE(held[4]->TextureItem);
    // The held pointer keeps the wrapper itself alive, but its texture is gone.
    EXPECT_FALSE(held[5]->TextureItem);
    EXPECT_FALSE(held[6]->TextureItem);
    // A size above the current one changes nothing: the pool neither grows nor loses items.
    pool.ShrinkPool(9, true);
    EXPECT_EQ(pool.ItemArray().size(), 5u);
}

// Each small pool is filled to one more than its limit: four against three, six against five and
// three against two. The results are discarded, yet the items stay marked in use because nothing
// releases them.
TEST_F(GraphicsPools, DrainingEmptiesTheLargePoolsAndShrinksTheSmallOnes) {
    for (int i = 0; i < 4; ++i) GraphicsMemoryPool::GetColorArray(256, 256);
    for (int i = 0; i < 6; ++i) GraphicsMemoryPool::GetTexture(256, 256, false);
    for (int i = 0; i < 3; ++i) GraphicsMemoryPool::GetTexture(256, 256, true);
    GraphicsMemoryPool::GetTexture(512, 512, true);
    GraphicsMemoryPool::GetColorArray(1024, 1024);
    // Outside editor mode the textures may be handed to the scene for release, which is why the
    // frame is ended next. The pool sizes are already final when the drain returns.
    GraphicsMemoryPool::DrainGraphicsPool(false);
    scene.EndFrame();
    EXPECT_EQ(GraphicsMemoryPool::smallColorArrayPool().ItemArray().size(), 3u);
    EXPECT_EQ(GraphicsMemoryPool::smallTexturePool().ItemArray().size(), 5u);
    EXPECT_EQ(GraphicsMemoryPool::smallTexturePoolWithAlpha().ItemArray().size(), 2u);
    EXPECT_TRUE(GraphicsMemoryPool::mediumTexturePoolWithAlpha().ItemArray().empty());
    EXPECT_TRUE(GraphicsMemoryPool::largeColorArrayPool().ItemArray().empty());
}

// Uses a pool of its own with two ready-made items, so the expected counts do not depend on the
// shared pools.
TEST_F(GraphicsPools, TheDecoratorForwardsAndLogsThePoolsState) {
    ItemPool<ColorArrayWrapper32> pool("test pool", 2, 4, 4, ItemSettings::None);
    GraphicsMemoryPoolDecorator<ColorArrayWrapper32> decorated(&pool);
    std::vector<std::string> lines;
    const int sink = engine::Log::AddSink([&](engine::LogLevel, std::string_view text) { lines.emplace_back(text); });
    const auto item = decorated.RequestItem();
    engine::Log::RemoveSink(sink);
    // Both items are free, so the request takes the first.
    EXPECT_EQ(item, pool.ItemArray().front());
    ASSERT_GE(lines.size(), 2u);
    // The size line comes just before the free line, hence the last two entries. Both items still
    // count as free because logging precedes the request. The type name in front is not compared,
    // as its spelling depends on the compiler.
    EXPECT_NE(lines[lines.size() - 2].find(" Pool Size(test pool): 2"), std::string::npos);
    EXPECT_NE(lines.back().find(" Free Items(test pool): 2"), std::string::npos);
    decorated.ReleaseItem(item);
    EXPECT_FALSE(item->InUse);
}

// The keys run from red at 0 through blue at 0.5 to green at 1. Column 64 is a quarter of the way
// across, halfway between red and blue, so both channels are near 0.5. Row 29 is the last of the
// 30 baked rows.
TEST_F(GraphicsPools, AGradientBecomesARampInTheBottomRows) {
    engine::Gradient gradient;
    gradient.colorKeys = {{engine::Color(1, 0, 0, 1), 0.0f}, {engine::Color(0, 0, 1, 1), 0.5f}, {engine::Color(0, 1, 0, 1), 1.0f}};
    engine::Texture2D* ramp = GraphicsHelp::ConvertGradientToTexture(gradient, 256, 256, 30, 0);
    ASSERT_TRUE(ramp);
    EXPECT_EQ(ramp->Width(), 256);
    const engine::Color left = ramp->GetPixel(0, 0), middle = ramp->GetPixel(64, 29), right = ramp->GetPixel(255, 10);
    EXPECT_NEAR(left.r, 1.0f, 0.01f);
    EXPECT_NEAR(middle.r, 0.5f, 0.01f);
    EXPECT_NEAR(middle.b, 0.5f, 0.01f);
    // The last column may lie just short of the final key, so the tolerance is wider here.
    EXPECT_NEAR(right.g, 1.0f, 0.02f);
    EXPECT_TRUE(GraphicsMemoryPool::ReleaseTexture(ramp));
    // The colour array went back: the next ramp takes the same one.
    EXPECT_EQ(GraphicsMemoryPool::smallColorArrayPool().ItemArray().size(), 1u);
    EXPECT_FALSE(GraphicsMemoryPool::smallColorArrayPool().ItemArray()[0]->InUse);
}

// The sources are plain red and plain blue, so the colour of a pixel tells where its row came
// from.
TEST_F(GraphicsPools, BandsAreLaidIntoPooledTextures) {
    engine::Texture2D first(256, 256, engine::TextureFormat::RGB24, false), second(256, 256, engine::TextureFormat::RGB24, false);
    first.SetPixels(std::vector<engine::Color>(256 * 256, engine::Color(1, 0, 0, 1)));
    second.SetPixels(std::vector<engine::Color>(256 * 256, engine::Color(0, 0, 1, 1)));
    // The fill covers rows 59 to 88, as 59 + 30 = 89. Rows 58 and 89 on either side must still be
    // red.
    engine::Texture2D* filled = GraphicsHelp::InsertTextureIntoRange(&first, engine::Color(0, 1, 0, 1), 0, 59, 30);
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->GetPixel(10, 58), engine::Color(1, 0, 0, 1));
    EXPECT_EQ(filled->GetPixel(10, 59), engine::Color(0, 1, 0, 1));
    EXPECT_EQ(filled->GetPixel(200, 88), engine::Color(0, 1, 0, 1));
    EXPECT_EQ(filled->GetPixel(10, 89), engine::Color(1, 0, 0, 1));
    // This band covers rows 123 to 152, so row 130 is blue and row 160 is red again.
    engine::Texture2D* banded = GraphicsHelp::InsertTextureIntoRange(&first, &second, 0, 123, 30);
    ASSERT_TRUE(banded);
    EXPECT_EQ(banded->GetPixel(5, 130), engine::Color(0, 0, 1, 1));
    EXPECT_EQ(banded->GetPixel(5, 160), engine::Color(1, 0, 0, 1));
    engine::Texture2D smaller(128, 128, engine::TextureFormat::RGB24, false);
    EXPECT_EQ(GraphicsHelp::InsertTextureIntoRange(&first, &smaller, 0, 10, 30), nullptr);
    EXPECT_EQ(GraphicsHelp::InsertTextureIntoRange(nullptr, engine::Color(), 0, 10, 30), nullptr);
    // Ten rows starting at 246 end at row 255, the top row of the texture.
    GraphicsHelp::MoveTextureInRange(filled, 0, 246);
    EXPECT_EQ(filled->GetPixel(3, 250), engine::Color(1, 0, 0, 1));
    // Success here also shows that both results came from a pool.
    EXPECT_TRUE(GraphicsMemoryPool::ReleaseTexture(filled));
    EXPECT_TRUE(GraphicsMemoryPool::ReleaseTexture(banded));
}

TEST_F(GraphicsPools, SmallHelpers) {
    // 255 gives FF, 128 gives 80 and 0 gives 00; the alpha of 7 does not appear.
    EXPECT_EQ(GraphicsHelp::ColorToHex(engine::Color32(255, 128, 0, 7)), "FF8000");
    EXPECT_TRUE(GraphicsHelp::IsApproximatelyColor(engine::Color(0.5f, 0.25f, 1, 0), engine::Color(0.5f, 0.25f, 1, 1)));
    EXPECT_FALSE(GraphicsHelp::IsApproximatelyColor(engine::Color(0.5f, 0.25f, 1), engine::Color(0.5f, 0.26f, 1)));
    // 0.5 becomes 10000, or 0x2710, stored as 10 27 00 00. -0.25 becomes -5000, or 0xFFFFEC78,
    // stored as 78 EC FF FF. 1e-5 becomes 0.2, which is cut to 0, so the value read back has a
    // zero there.
    const auto bytes = GraphicsHelp::WriteVector3to32bit({0.5f, -0.25f, 1e-5f});
    const std::array<std::uint8_t, 12> expected = {0x10, 0x27, 0, 0, 0x78, 0xEC, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(GraphicsHelp::ReadVector3from32bit(bytes), engine::Vector3(0.5f, -0.25f, 0.0f));
    // Eleven bytes are one short of three integers, so the whole vector is zero, not just the last
    // component.
    EXPECT_EQ(GraphicsHelp::ReadVector3from32bit(std::span(bytes).first(11)), engine::Vector3::Zero());
    EXPECT_TRUE(TimeBlock(1, 2).Intersect(2));
    EXPECT_TRUE(TimeBlock(1, 2).Intersect(1));
    EXPECT_FALSE(TimeBlock(1, 2).Intersect(2.01f));
    // The pose moves by -1 in y, so its inverse carries (0, 1, 0) to (0, 2, 0). That becomes the
    // translation of the new matrix, which is where the origin then lands.
    const engine::Matrix4x4 pose = engine::Matrix4x4::Translate({0, -1, 0});
    const engine::Matrix4x4 updated = SkinningUtilities::UpdateBindposeMatrix(pose, {0, 1, 0}, engine::Quaternion::Identity(),
                                                                              engine::Vector3::One());
    EXPECT_EQ(updated.MultiplyPoint({0, 0, 0}), engine::Vector3(0, 2, 0));
}

// Both vertices move by 1 in x, to (3, 3, 4) and (4, 5, 4.5), which are the corners of the box. A
// box grown from the origin would have its minimum at zero instead.
TEST_F(GraphicsPools, TheBoxHoldsOnlyThePlacedVertices) {
    engine::Object* holder = scene.CreateObject("Holder");
    auto* renderer = holder->AddComponent<engine::SkinnedMeshRenderer>();
    engine::Mesh mesh;
    mesh.SetVertices({{2, 3, 4}, {3, 5, 4.5f}});
    renderer->SetSharedMesh(&mesh);
    const engine::Bounds box = GraphicsHelp::CalculateBoundingBox(*renderer, engine::Matrix4x4::Translate({1, 0, 0}));
    EXPECT_EQ(box.Min(), engine::Vector3(3, 3, 4));
    EXPECT_EQ(box.Max(), engine::Vector3(4, 5, 4.5f));
}

// The fallback is an empty string in the named cases, so a part missing from its table would show
// up as a mismatch instead of passing through the default.
TEST_F(GraphicsPools, EveryPartHasItsShadersByName) {
    EXPECT_EQ(ShaderHelp::PartShaderName(ShaderHelp::creatorShaders(), CharacterParts::Head, ""),
              "Quorvane/QuorvaneMobile-SoftLightRampBlendExtended-CG");
    EXPECT_EQ(ShaderHelp::PartShaderName(ShaderHelp::bakeShaders(), CharacterParts::Eyes, ""),
              "Quorvane/QuorvaneMobile-SoftLightRampBlendSimple-Bake-CG");
    EXPECT_EQ(ShaderHelp::PartShaderName(ShaderHelp::creatorShaders(), CharacterParts::Shoes, ""), ShaderHelp::kCreatorDefault);
    // 99 lies outside the parts put in the table, so the fallback comes back.
    EXPECT_EQ(ShaderHelp::PartShaderName(ShaderHelp::creatorShaders(), static_cast<CharacterParts>(99), "x"), "x");
    for (int p = 0; p <= 13; ++p) {
        engine::Shader* film = ShaderHelp::GetPartManuscriptShader(static_cast<CharacterParts>(p));
        // Stops the test on null, since the name is read through the pointer next. A null here can
        // also mean the shader is not registered.
        ASSERT_TRUE(film);
        EXPECT_EQ(film->Name(), ShaderHelp::kFilmDefault);
    }
    // No entry is ever made for this map, so the lookup gives null.
    EXPECT_EQ(ShaderHelp::GetTextureResource<engine::Texture2D>(TextureResources::IrradienceMap), nullptr);
}

} // namespace
} // namespace qv
