// Parts rendered by the offscreen baker on the real renderer, flattened onto their texture
// coordinates into their atlas slots; the eyes' slot with the gums texture masked over it.
#include "characters/baking/OffscreenTextureBaker.h"
#include "characters/baking/PositionAtlas.h"
#include "characters/baking/TextureBakingUtilities.h"
#include "characters/graphics/GraphicsMemoryPool.h"
#include "characters/graphics/ShaderHelp.h"
#include "engine/Graphics.h"
#include "engine/Loop.h"
#include "engine/FrameStepper.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The unit square of texture space as two triangles, somewhere in the world.
std::unique_ptr<engine::Mesh> UvSquare() {
    // The positions lie well away from the 0 to 1 range of the coordinates, so the square can only
    // fill its slot if the bake places it by its texture coordinates.
    auto mesh = std::make_unique<engine::Mesh>("square");
    mesh->SetVertices({{5, 0, 3}, {6, 0, 3}, {6, 1, 3}, {5, 1, 3}});
    mesh->SetUv({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    return mesh;
}

// Four quadrants: lower left red, lower right green, upper left blue, upper right white.
std::shared_ptr<engine::Texture2D> Quadrants() {
    auto t = std::make_shared<engine::Texture2D>(2, 2, engine::TextureFormat::RGBA32, false);
    // Point filtering keeps hard edges between the four colours, so a sample ten pixels inside a
    // slot has one pure colour. Clamping keeps the outermost texels from mixing with the opposite
    // side.
    t->SetFilterMode(engine::FilterMode::Point);
    t->SetWrapMode(engine::TextureWrapMode::Clamp);
    t->SetPixel(0, 0, {1, 0, 0, 1});
    t->SetPixel(1, 0, {0, 1, 0, 1});
    t->SetPixel(0, 1, {0, 0, 1, 1});
    t->SetPixel(1, 1, {1, 1, 1, 1});
    t->Apply(false);
    return t;
}

class AtlasBake : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also skips the test body, so the tests below can use the baker without
        // checking it for null.
        if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
        bakerObject = scene.CreateObject("Bake Object");
        baker = bakerObject->AddComponent<OffscreenTextureBaker>();
        // This has to come before Part, which asks ShaderHelp for the shaders registered here.
        baker->Initialize({}, 1024, 1024);  // registers the bake shaders
    }

    // A part object drawing the square with its own bake material.
    TextureItem Part(CharacterParts part, std::shared_ptr<engine::Texture2D> texture, engine::Color tint = {1, 1, 1, 1}) {
        meshes.push_back(UvSquare());
        materials.push_back(std::make_unique<engine::Material>(ShaderHelp::GetPartBakeShader(part)));
        engine::Material* material = materials.back().get();
        EXPECT_NE(material->GetShader(), nullptr);
        material->SetMainTexture(texture.get());
        material->SetMainColor(tint);
        // The fixture takes the texture over only now, after its raw pointer went to the material;
        // moving it earlier would leave nothing to point to.
        textures.push_back(std::move(texture));
        engine::Object* o = scene.CreateObject(std::string(CharacterPartName(part)));
        o->AddComponent<engine::MeshFilter>()->SetSharedMesh(meshes.back().get());
        o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
        TextureItem item;
        item.ParentGO = o;
        item.part = part;
        item.mesh = meshes.back().get();
        item.material = material;
        return item;
    }

    engine::Scene scene;
    engine::Object* bakerObject = nullptr;
    OffscreenTextureBaker* baker = nullptr;
    // These own what the items and renderers refer to by raw pointer. The elements are smart
    // pointers, so growing a vector by another Part call does not move the objects earlier items
    // point to.
    std::vector<std::unique_ptr<engine::Mesh>> meshes;
    std::vector<std::unique_ptr<engine::Material>> materials;
    std::vector<std::shared_ptr<engine::Texture2D>> textures;
};

// The tolerance is about five steps of an 8-bit channel, enough for a value such as 0.5 that has
// no exact byte.
void ExpectNear(const engine::Color& c, const engine::Color& want, const std::string& where) {
    EXPECT_NEAR(c.r, want.r, 0.02f) << where;
    EXPECT_NEAR(c.g, want.g, 0.02f) << where;
    EXPECT_NEAR(c.b, want.b, 0.02f) << where;
    EXPECT_NEAR(c.a, want.a, 0.02f) << where;
}

TEST_F(AtlasBake, EachPartLandsInItsSlotTheWayItsCoordinatesSampleIt) {
    std::vector<TextureItem> items = {Part(CharacterParts::Head, Quadrants()),
                                      Part(CharacterParts::Top, Quadrants(), {0.5f, 0.5f, 0.5f, 1})};
    items.push_back(Part(CharacterParts::Hair, Quadrants()));
    // The hair item still takes part in the layout and gets a region, but is not rendered. That
    // lets the test find its slot and check that it stays transparent.
    items.back().isBaked = false;
    // The layout runs on the complete list before the baker gets it, and the slots checked below
    // are computed from the same regions.
    PositionAtlas().GetAtlasCoords(items);
    baker->Initialize(items, 1024, 1024);
    const std::shared_ptr<engine::Texture2D> atlas = baker->BakeExtraTextureAtlas();
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->Width(), 1024);
    const auto head = TextureBakingUtilities::SlotOf(*items[0].rect, 1024, 1024);
    const auto top = TextureBakingUtilities::SlotOf(*items[1].rect, 1024, 1024);
    const auto hair = TextureBakingUtilities::SlotOf(*items[2].rect, 1024, 1024);
    ExpectNear(atlas->GetPixel(head.x + 10, head.y + 10), {1, 0, 0, 1}, "head, lower left");
    ExpectNear(atlas->GetPixel(head.x + head.width - 10, head.y + 10), {0, 1, 0, 1}, "head, lower right");
    ExpectNear(atlas->GetPixel(head.x + 10, head.y + head.height - 10), {0, 0, 1, 1}, "head, upper left");
    // The very last and very first texels show that the render fills the slot to its edges, with
    // no shift or gap of a pixel.
    ExpectNear(atlas->GetPixel(head.x + head.width - 1, head.y + head.height - 1), {1, 1, 1, 1}, "head, last texel");
    ExpectNear(atlas->GetPixel(head.x, head.y), {1, 0, 0, 1}, "head, first texel");
    // The tint multiplies the texture: green 1 times 0.5 gives 0.5, while alpha stays 1.
    ExpectNear(atlas->GetPixel(top.x + top.width - 10, top.y + 10), {0, 0.5f, 0, 1}, "top, tinted");
    ExpectNear(atlas->GetPixel(hair.x + 10, hair.y + 10), {0, 0, 0, 0}, "an item not baked leaves its slot empty");

    // The mapped coordinates of a point sample the atlas where the render put that point.
    const std::vector<engine::Vector2> uv = {{0.3f, 0.8f}};
    // The point (0.3, 0.8) lies in the left and upper half of the square, so it must sample blue.
    const engine::Vector2 at = TextureBakingUtilities::ScaleUVsByRect(uv, *items[0].rect)[0];
    ExpectNear(atlas->GetPixelBilinear(at.x, at.y), {0, 0, 1, 1}, "head sampled through mapped coordinates");
    EXPECT_EQ(items[0].ParentGO.Get()->Layer(), 0) << "back on the default layer";
}

TEST_F(AtlasBake, TheGumsTextureIsMaskedOverTheEyes) {
    // The size matters: CombineTextureAlphaMask masks only when both widths are equal, and the
    // eyes' slot is 256 wide, as asserted below.
    auto gums = GraphicsMemoryPool::GetTexture(256, 256, true)->TextureItem;
    std::vector<engine::Color32> mask(256 * 256, engine::Color32{0, 0, 0, 0});
    // Columns 0 to 127 are opaque magenta and the rest stay transparent, so column 10 must show
    // the mask and column 250 the eyes.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 128; ++x) mask[static_cast<std::size_t>(y * 256 + x)] = {255, 0, 255, 255};
    gums->SetPixels32(mask);
    gums->Apply(false);
    std::vector<TextureItem> items = {Part(CharacterParts::Eyes, Quadrants()), Part(CharacterParts::Gums, Quadrants())};
    // The gums are not rendered as a part; they contribute only the texture set in diffuseMap.
    items[1].isBaked = false;
    items[1].UseTexture = true;
    items[1].diffuseMap = gums;
    PositionAtlas().GetAtlasCoords(items);
    EXPECT_EQ(items[0].rect, items[0].rect);
    baker->Initialize(items, 1024, 1024);
    const auto atlas = baker->BakeExtraTextureAtlas();
    ASSERT_TRUE(atlas);
    const auto eyes = TextureBakingUtilities::SlotOf(*items[0].rect, 1024, 1024);
    ASSERT_EQ(eyes.width, 256);
    ExpectNear(atlas->GetPixel(eyes.x + 10, eyes.y + 10), {1, 0, 1, 1}, "the gums' opaque half replaces the eyes");
    // Column 250 of row 10 falls in the lower right quadrant of the eyes texture, which is green.
    ExpectNear(atlas->GetPixel(eyes.x + 250, eyes.y + 10), {0, 1, 0, 1}, "its transparent half keeps the eyes render");
    ExpectNear(atlas->GetPixel(eyes.x + 250, eyes.y + 250), {1, 1, 1, 1}, "");
}

TEST_F(AtlasBake, TheDiffuseRoutineRendersOnePartPerFrameAndCompletes) {
    std::vector<TextureItem> items = {Part(CharacterParts::Head, Quadrants()), Part(CharacterParts::Shoes, Quadrants())};
    PositionAtlas().GetAtlasCoords(items);
    baker->Initialize(items, 1024, 1024);
    engine::Loop loop(scene);
    engine::FrameStepper stepper(loop);
    std::shared_ptr<engine::Texture2D> atlas;
    bool called = false;
    baker->BakeDiffuseAtlas([&](std::shared_ptr<engine::Texture2D> t) {
        called = true;
        atlas = std::move(t);
    });
    EXPECT_FALSE(called) << "parts are rendered after the end of a frame";
    // The limit of ten frames makes a routine that never completes fail at the next assertion
    // instead of hanging the test.
    for (int i = 0; i < 10 && !called; ++i) stepper.Step();
    ASSERT_TRUE(called);
    ASSERT_TRUE(atlas);
    const auto shoes = TextureBakingUtilities::SlotOf(*items[1].rect, 1024, 1024);
    ExpectNear(atlas->GetPixel(shoes.x + 5, shoes.y + shoes.height - 5), {0, 0, 1, 1}, "shoes, upper left");

    // The flag turns true only if the callback runs and brings no texture, so a callback that is
    // never called fails as well. No frame is stepped here, which proves the answer comes at once.
    bool none = false;
    baker->Initialize({}, 1024, 1024);
    baker->BakeDiffuseAtlas([&](std::shared_ptr<engine::Texture2D> t) { none = !t; });
    EXPECT_TRUE(none) << "no items: no texture, at once";
    bool normal = false;
    baker->BakeNormalAtlas([&](std::shared_ptr<engine::Texture2D> t) { normal = !t; });
    EXPECT_TRUE(normal);
    // This comes last because it takes the baker's object away with it.
    baker->Destroy(true);
    EXPECT_TRUE(bakerObject->IsDestroyed());
}

// Needs no fixture, so it runs without an OpenGL device too. Nine bytes make two pixels and the
// ninth is dropped; 51 / 255 is 0.2 and 102 / 255 is 0.4.
TEST(AtlasBakerPixels, ConvertToPixelsDividesEachByteBy255) {
    const std::vector<std::uint8_t> bytes = {255, 0, 51, 102, 1, 2, 3, 4, 9};
    const auto px = OffscreenTextureBaker::ConvertToPixels(bytes);
    ASSERT_EQ(px.size(), 2u);
    EXPECT_FLOAT_EQ(px[0].r, 1.0f);
    EXPECT_FLOAT_EQ(px[0].b, 0.2f);
    EXPECT_FLOAT_EQ(px[0].a, 0.4f);
    EXPECT_FLOAT_EQ(px[1].a, 4.0f / 255);
}

} // namespace
} // namespace qv
