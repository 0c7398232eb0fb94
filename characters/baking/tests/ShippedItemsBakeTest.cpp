// A character of the shipped creator items (the female base template's head, hair, top, bottom
// and shoes) baked on the real renderer: its atlas matches the committed reference within a small
// tolerance.
#include "characters/baking/BakeCharacter.h"
#include "characters/baking/BakeShader.h"
#include "characters/baking/tests/FakeBakeableCharacter.h"
#include "characters/graphics/ShaderHelp.h"
#include "characters/items/CharacterAvatarMeta.h"
#include "characters/items/tests/CreatorCatalogueFixture.h"
#include "engine/Graphics.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "tools/builtin_content/CreatorItemSet.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Lays the shipped item files out on disk for the catalogue, then starts the fixture and registers
// the bake shaders. SetUp runs before the test body, which therefore finds the catalogue and
// shaders ready.
class ShippedItemsBake : public test::CreatorCatalogueFixture {
protected:
    void SetUp() override {
        // The skip comes before the base SetUp, so without an OpenGL device neither the fixture's
        // setup nor the test body runs.
        if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
        CreatorCatalogueFixture::SetUp();
        for (const tools::BuiltinFile& f : tools::CreatorItemSet::Files()) {
            // rfind with position 0 is a prefix test: files outside the creator items folder are
            // left out, and the rest keep their relative path under the packed folder.
            if (f.path.rfind(FilePaths::BuiltInCCItemsPath, 0) == 0) test::WriteBytes(packed / f.path, f.bytes);
        }
        // A fatal assertion inside Start returns from Start alone; the wrapper ends SetUp as well,
        // so Register is not reached after a failed start.
        ASSERT_NO_FATAL_FAILURE(Start());
        BakeShader::Register();
    }
};

// A texture of four colour bands across, so that every part's layout shows in its slot.
std::shared_ptr<engine::Texture2D> Bands(const engine::Color& a, const engine::Color& b) {
    auto t = std::make_shared<engine::Texture2D>(16, 16, engine::TextureFormat::RGBA32, false);
    t->SetWrapMode(engine::TextureWrapMode::Clamp);
    // Bands are 4 pixels wide and swap colours at half height: x=5, y=3 gives 1+0, odd, so colour
    // a; x=5, y=9 gives 1+1, even, so colour b.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) t->SetPixel(x, y, ((x / 4 + y / 8) % 2) ? a : b);
    t->Apply(false);
    return t;
}

TEST_F(ShippedItemsBake, TheAtlasMatchesTheReference) {
    engine::Object* avatar = scene.CreateObject("Avatar");
    auto* meta = avatar->AddComponent<CharacterAvatarMeta>();
    engine::Object* root = scene.CreateObject(BakeCharacter::RootBone, &avatar->GetTransform());
    engine::Object* head = scene.CreateObject("Head", &root->GetTransform());
    // The head is placed before the loop below takes its world-to-local matrix; moving it later
    // would leave the recorded pose out of step with the bone.
    head->GetTransform().SetLocalPosition({0, 1.5f, 0});
    auto* character = avatar->AddComponent<test::FakeBakeableCharacter>();
    for (engine::Object* b : {root, head}) {
        meta->Bones->Add(b->Name(), &b->GetTransform());
        character->poses[b->Name()] = b->GetTransform().WorldToLocalMatrix();
    }
    // These two vectors own the materials and textures until the test ends. Renderers and
    // character items are handed raw pointers, so both must outlive the bake.
    std::vector<std::unique_ptr<engine::Material>> materials;
    std::vector<std::shared_ptr<engine::Texture2D>> textures;
    const std::vector<std::tuple<CharacterParts, std::string, engine::Color, engine::Color>> parts = {
        {CharacterParts::Head, "model.female.head.oval", {0.95f, 0.8f, 0.7f, 1}, {0.8f, 0.6f, 0.5f, 1}},
        {CharacterParts::Hair, "model.female.hair.wavy", {0.42f, 0.26f, 0.15f, 1}, {0.25f, 0.15f, 0.08f, 1}},
        {CharacterParts::Top, "model.female.top.blouse", {0.2f, 0.26f, 0.5f, 1}, {0.75f, 0.2f, 0.2f, 1}},
        {CharacterParts::Bottom, "model.female.bottom.skirt", {0.1f, 0.13f, 0.3f, 1}, {0.95f, 0.95f, 0.95f, 1}},
        {CharacterParts::Shoes, "model.neutral.shoes.sneakers", {0.9f, 0.9f, 0.9f, 1}, {0.3f, 0.3f, 0.3f, 1}},
    };
    for (const auto& [part, id, a, b] : parts) {
        CCItem* item = nullptr;
        // The assertion on the next line needs the callback to have run by the time LoadItem
        // returns.
        catalogue->LoadItem(id, [&item](CCItem* loaded) { item = loaded; });
        ASSERT_NE(item, nullptr) << id;
        engine::Object* source = item->GetSceneObject();
        ASSERT_NE(source, nullptr) << id;
        // Shipped parts are skinned; a static one carries its mesh in a filter.
        auto* filter = source->GetComponent<engine::MeshFilter>();
        auto* skinned = source->GetComponentInChildren<engine::SkinnedMeshRenderer>(true);
        // A filter's mesh wins when it has one, then the skinned renderer's; with neither, the
        // null stops the test and names the item.
        engine::Mesh* mesh = filter && filter->SharedMesh() ? filter->SharedMesh() : skinned ? skinned->SharedMesh() : nullptr;
        ASSERT_NE(mesh, nullptr) << id;
        // Every vertex hangs with full weight on one bone, matching the single bind pose and the
        // single renderer bone set below. That bind pose is the root's own world-to-local matrix,
        // so with the root unmoved the two cancel and vertices stay where the mesh has them.
        engine::BoneWeight whole;
        whole.weight0 = 1.0f;
        mesh->SetBoneWeights(std::vector<engine::BoneWeight>(static_cast<std::size_t>(mesh->VertexCount()), whole));
        mesh->SetBindposes({character->poses.at(BakeCharacter::RootBone)});
        engine::Object* o = scene.CreateObject(id, &avatar->GetTransform());
        auto* renderer = o->AddComponent<engine::SkinnedMeshRenderer>();
        renderer->SetSharedMesh(mesh);
        renderer->SetBones({&root->GetTransform()});
        materials.push_back(std::make_unique<engine::Material>(ShaderHelp::GetPartBakeShader(part)));
        textures.push_back(Bands(a, b));
        materials.back()->SetMainTexture(textures.back().get());
        renderer->SetSharedMaterial(materials.back().get());
        character->partsByKind[part].items.push_back({o, mesh, materials.back().get(), QCDdataType::None, id});
        character->partsByKind[part].renderer = renderer;
    }

    std::shared_ptr<QCDFileFormat> file;
    // The callback writes to file by reference, so file is declared ahead of the bake and outlives
    // it.
    BakeCharacter bake(*character, *avatar, nullptr, [&file](std::shared_ptr<QCDFileFormat> f) { file = std::move(f); });
    engine::Routine routine = bake.StartBake();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Pumps the bake by hand, running frames and yielding between steps. After 60 seconds the loop
    // gives up, and a file that never arrived fails the assertion below instead of hanging the
    // test.
    while (routine.Advance() && std::chrono::steady_clock::now() < deadline) {
        Frames();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(file);
    QCDFileFormat::ElementPtr png = file->GetItem(QCDdataParts::DiffuseAtlas).GetElement(QCDdataType::DAtl, 0);
    ASSERT_TRUE(png);
    engine::Texture2D atlas(1, 1);
    ASSERT_TRUE(atlas.LoadImage(png->Data));
    ASSERT_EQ(atlas.Width(), BakeCharacter::BAKE_WIDTH);

    const fs::path reference = fs::path(QV_TEST_FIXTURES) / "ShippedCharacterAtlas.png";
    // With the variable set, whatever its value, the new atlas replaces the reference before it is
    // read back, so the comparison below then runs against this very bake.
    if (std::getenv("QV_WRITE_GOLDEN")) test::WriteBytes(reference, png->Data);
    engine::Texture2D expected(1, 1);
    ASSERT_TRUE(expected.LoadImage(test::ReadBytes(reference))) << reference;
    ASSERT_EQ(expected.Width(), atlas.Width());
    const auto got = atlas.GetPixels32(), want = expected.GetPixels32();
    ASSERT_EQ(got.size(), want.size());
    std::size_t off = 0, coloured = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // The difference of a pixel is its worst channel: (100, 50, 20, 255) against (104, 60, 20,
        // 255) gives 10 and counts as off.
        const int d = std::max({std::abs(got[i].r - want[i].r), std::abs(got[i].g - want[i].g), std::abs(got[i].b - want[i].b),
                                std::abs(got[i].a - want[i].a)});
        if (d > 8) ++off;
        // Counts reference pixels that are not pure black; alpha plays no part.
        if (want[i].r + want[i].g + want[i].b > 0) ++coloured;
    }
    // Without this, a blank atlas would pass against an equally blank reference.
    EXPECT_GT(coloured, got.size() / 8) << "the parts fill their slots";
    // Fewer than one pixel in a thousand may be off: a 1024 by 1024 atlas would give a limit of
    // 1048, so 1047 still pass.
    EXPECT_LT(off, got.size() / 1000) << "pixels off the reference by more than 8 of 255";
}

} // namespace
} // namespace qv
