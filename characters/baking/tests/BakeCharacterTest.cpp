// A live character baked into a character data file: the atlas rendered, masked and dilated, the
// body parts combined with their bones renumbered, the head, static parts and facial hair joints
// stored; and the file rebuilt as a film character draws the picture the live one drew.
#include "characters/baked/BakedCharacterObject.h"
#include "characters/baked/BonePlacementMeta.h"
#include "characters/baked/IBakedSkeletonSource.h"
#include "characters/baking/BakeCharacter.h"
#include "characters/baking/tests/FakeBakeableCharacter.h"
#include "characters/baking/BakeShader.h"
#include "characters/baking/PositionAtlas.h"
#include "characters/baking/TextureBakingUtilities.h"
#include "characters/data/ConversionHelp.h"
#include "characters/graphics/GraphicsMemoryPool.h"
#include "characters/graphics/ShaderHelp.h"
#include "characters/items/AttachItemMeta.h"
#include "characters/items/CharacterAvatarMeta.h"
#include "engine/Camera.h"
#include "engine/FrameStepper.h"
#include "engine/Graphics.h"
#include "engine/JsonParse.h"
#include "engine/Light.h"
#include "engine/Loop.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "host/files/NormalFileHandle.h"
#include "tools/qcd/CustomCharacterWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qv {
namespace {

// A quad facing the camera (+z) from (x0, y0) to (x1, y1) at depth z, texture space filling it.
std::unique_ptr<engine::Mesh> Quad(float x0, float y0, float x1, float y1, float z, int bone) {
    auto mesh = std::make_unique<engine::Mesh>("quad");
    // Corners run lower left, lower right, upper right, upper left, and the uvs keep that order.
    // The layout test counts on it: in the combined mesh vertex 2 is the top's upper right corner
    // and vertex 4 the bottom's lower left.
    mesh->SetVertices({{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}});
    mesh->SetNormals({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    mesh->SetUv({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    // The index points into the renderer's own bone list, not into the skeleton. Skinned() fills
    // that list from its names, so 0 means the first name given there.
    engine::BoneWeight w;
    w.boneIndex0 = bone;
    w.weight0 = 1.0f;
    mesh->SetBoneWeights(std::vector<engine::BoneWeight>(4, w));
    return mesh;
}

// 8 x 8 blocks of two colours side by side, sampled bilinearly.
std::shared_ptr<engine::Texture2D> Halves(engine::Color left, engine::Color right) {
    auto t = std::make_shared<engine::Texture2D>(8, 8, engine::TextureFormat::RGBA32, false);
    // With a repeating texture, a bilinear sample at u = 0 would blend in the colour of the right
    // half.
    t->SetWrapMode(engine::TextureWrapMode::Clamp);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) t->SetPixel(x, y, x < 4 ? left : right);
    t->Apply(false);
    return t;
}

// The fixture's skeleton again, as the skeleton item of a film would give it.
class FixtureSkeletonSource : public IBakedSkeletonSource {
public:
    // The id becomes the name of the root object and nothing else; the bones are the same for any
    // id. Their names must match those the baked file lists, as the fixture's avatar has them.
    std::optional<Skeleton> CreateSkeleton(engine::Scene& scene, const std::string& id) override {
        Skeleton s;
        s.object = scene.CreateObject(id);
        engine::Transform* parent = &s.object->GetTransform();
        // Heights are local and each bone hangs from the one before it, so Head ends up at 0 + 1.0
        // + 0.45 = 1.45, the same rest pose that SetUp() gives the live avatar.
        for (auto [name, y] : {std::pair{BakeCharacter::RootBone, 0.0f}, std::pair{"Mid_Spine_Jnt_00", 1.0f}, std::pair{"Head", 0.45f}}) {
            engine::Object* bone = scene.CreateObject(name, parent);
            bone->GetTransform().SetLocalPosition({0, y, 0});
            s.bones.emplace_back(name, &bone->GetTransform());
            parent = &bone->GetTransform();
        }
        return s;
    }
};

// Builds a three-bone avatar, lets a test dress it with quads, then bakes and photographs it.
// SetUp() has to register the bake shaders before a part is added, because Material() looks its
// shader up by part. Build() or single calls to Skinned() and Static() fill the fake character,
// Bake() runs the routine to its end, and Picture() can be taken before and after.
class BakeCharacterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip comes before anything is created, so the pointers stay null. The test body does
        // not run then, but TearDown() still does and must cope with a half-made fixture.
        if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
        loop = std::make_unique<engine::Loop>(scene);
        stepper = std::make_unique<engine::FrameStepper>(*loop);
        avatar = scene.CreateObject("Avatar");
        auto* meta = avatar->AddComponent<CharacterAvatarMeta>();
        engine::Object* root = scene.CreateObject(BakeCharacter::RootBone, &avatar->GetTransform());
        engine::Object* spine = scene.CreateObject("Mid_Spine_Jnt_00", &root->GetTransform());
        spine->GetTransform().SetLocalPosition({0, 1.0f, 0});
        engine::Object* head = scene.CreateObject("Head", &spine->GetTransform());
        head->GetTransform().SetLocalPosition({0, 0.45f, 0});
        // Each bone is entered twice: in the avatar's meta component, and in the fixture's map,
        // where Skinned() and Static() look it up by name.
        for (engine::Object* b : {root, spine, head}) {
            meta->Bones->Add(b->Name(), &b->GetTransform());
            bones[b->Name()] = &b->GetTransform();
        }
        character = avatar->AddComponent<test::FakeBakeableCharacter>();
        for (const auto& [name, bone] : bones) {
            // A bind pose takes a point from the root's space to the bone's. With the root at
            // height 0 and Head at 1.45, Head's pose moves points down by 1.45. The bones must
            // have their positions by now, or the poses would be wrong.
            character->poses[name] = bone->WorldToLocalMatrix() * root->GetTransform().LocalToWorldMatrix();
        }
        BakeShaderMaterials();
        BakedCharacterObject::SetSkeletonSource(std::make_shared<FixtureSkeletonSource>());
    }
    // The source is held by the class, not by an object, so it would carry over into the next test
    // unless cleared here.
    void TearDown() override { BakedCharacterObject::SetSkeletonSource(nullptr); }

    // The bake variants the character's materials carry in bake mode, as the program registers them.
    void BakeShaderMaterials() {
        BakeShader::Register();
        ASSERT_NE(ShaderHelp::GetPartBakeShader(CharacterParts::Head), nullptr);
    }

    // The material gets a bare texture pointer, so the fixture keeps the texture, and the material
    // too, until the test ends. Growing the vectors moves the smart pointers and not what they
    // point to, so the returned pointer stays good.
    engine::Material* Material(CharacterParts part, std::shared_ptr<engine::Texture2D> texture) {
        materials.push_back(std::make_unique<engine::Material>(ShaderHelp::GetPartBakeShader(part)));
        materials.back()->SetMainTexture(texture.get());
        textures.push_back(std::move(texture));
        return materials.back().get();
    }

    // A skinned part on the named bones, its quad weighted wholly to the first.
    void Skinned(CharacterParts part, std::unique_ptr<engine::Mesh> mesh, std::vector<std::string> boneNames,
                 std::shared_ptr<engine::Texture2D> texture) {
        // Bones and bind poses are collected in one pass so that entry i of both lists means the
        // same bone. Every name must be in the fixture's map, since at() throws otherwise.
        engine::Object* o = scene.CreateObject(std::string(CharacterPartName(part)), &avatar->GetTransform());
        auto* r = o->AddComponent<engine::SkinnedMeshRenderer>();
        std::vector<engine::Transform*> list;
        std::vector<engine::Matrix4x4> poses;
        for (const std::string& n : boneNames) {
            list.push_back(bones.at(n));
            poses.push_back(character->poses.at(n));
        }
        mesh->SetBindposes(poses);
        r->SetSharedMesh(mesh.get());
        r->SetBones(list);
        engine::Material* m = Material(part, std::move(texture));
        r->SetSharedMaterial(m);
        character->partsByKind[part].items.push_back({o, mesh.get(), m, QCDdataType::None, std::string(CharacterPartName(part))});
        character->partsByKind[part].renderer = r;
        // Ownership moves last because the lines above still need the pointer. The mesh keeps its
        // address, so the item and the renderer go on pointing at it.
        meshes.push_back(std::move(mesh));
    }

    // A static part hung from a bone (no bone: no attach component).
    void Static(CharacterParts part, std::unique_ptr<engine::Mesh> mesh, const std::string& bone, QCDdataType type,
                std::shared_ptr<engine::Texture2D> texture, const std::string& id = "") {
        // The object hangs from the Head bone whatever the bone argument says; that argument goes
        // into the attach component alone. A part given no bone is therefore still drawn on the
        // live character, though the bake leaves it out.
        engine::Object* o = scene.CreateObject(std::string(CharacterPartName(part)), bones.at("Head"));
        o->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh.get());
        engine::Material* m = Material(part, std::move(texture));
        o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(m);
        if (!bone.empty()) o->AddComponent<AttachItemMeta>()->Bone = bone;
        character->partsByKind[part].items.push_back({o, mesh.get(), m, type, id});
        meshes.push_back(std::move(mesh));
    }

    // The whole character: head, top, bottom, eyes with gums, an accessory without a bone and
    // facial hair with joints.
    void Build() {
        // Head, top and bottom meet edge to edge at heights 1.35 and 0.9 and span 0.2 to 1.7
        // without overlapping. The static quads are given in Head's space, so the eyes at 0.05 to
        // 0.1 stand at 1.5 to 1.55, slightly in front of the face.
        Skinned(CharacterParts::Head, Quad(-0.15f, 1.35f, 0.15f, 1.7f, 0.0f, 0), {"Head"}, Halves({0.9f, 0.7f, 0.6f, 1}, {0.8f, 0.5f, 0.4f, 1}));
        Skinned(CharacterParts::Top, Quad(-0.25f, 0.9f, 0.25f, 1.35f, 0.0f, 0), {"Mid_Spine_Jnt_00", "Head"},
                Halves({0.1f, 0.6f, 0.2f, 1}, {0.1f, 0.3f, 0.7f, 1}));
        // The bottom shares the spine with the top but lists it second, so the bake has to merge
        // the two bone lists and cannot just append them.
        Skinned(CharacterParts::Bottom, Quad(-0.2f, 0.2f, 0.2f, 0.9f, 0.0f, 0), {BakeCharacter::RootBone, "Mid_Spine_Jnt_00"},
                Halves({0.5f, 0.4f, 0.3f, 1}, {0.3f, 0.3f, 0.3f, 1}));
        Static(CharacterParts::Eyes, Quad(-0.08f, 0.05f, 0.08f, 0.1f, 0.01f, 0), "Head", QCDdataType::LEye, Halves({1, 1, 1, 1}, {0.2f, 0.2f, 0.8f, 1}));
        // The lowest 64 rows, a quarter of the picture, are opaque and the rest is fully
        // transparent. That lets a test tell the gums from the eyes within the one atlas slot they
        // share.
        auto gums = std::make_shared<engine::Texture2D>(256, 256, engine::TextureFormat::RGBA32, false);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) gums->SetPixel(x, y, y < 64 ? engine::Color(0.9f, 0.3f, 0.3f, 1) : engine::Color(0, 0, 0, 0));
        gums->Apply(false);
        Static(CharacterParts::Gums, Quad(-0.05f, -0.05f, 0.05f, 0.0f, 0.005f, 0), "Head", QCDdataType::UTth, gums);
        Static(CharacterParts::Accessories, Quad(-0.1f, 0.2f, 0.1f, 0.25f, 0.02f, 0), "", QCDdataType::Accr, Halves({1, 1, 0, 1}, {1, 1, 0, 1}));
        // This item has no object, mesh or material. The fake character recognises it by its exact
        // id and answers with the joints set below; any other id gets none.
        character->partsByKind[CharacterParts::Facialhair].items.push_back({nullptr, nullptr, nullptr, QCDdataType::None, "facialhair.with.joints"});
        // The values are picked for their edge cases: a z so small that it is stored as 0, and a
        // negative vertex number that must keep its sign.
        character->joints = {{12, {0.1f, -0.2f, 0.00003f}}, {-3, {-1.5f, 0, 2}}};
        auto* placementHolder = scene.CreateObject("placements", &avatar->GetTransform());
        auto* placement = placementHolder->AddComponent<BonePlacementMeta>();
        placement->Bones = {"Head"};
        placement->LocalPosition = {1, 2, 3, 4};
        character->placements = {placement};
    }

    // Steps the bake with the frame loop until it ends; the file it handed over.
    std::shared_ptr<QCDFileFormat> Bake() {
        // The result stays null if the bake never hands a file over, so callers check it before
        // use. The callback writes to these locals by reference, which works because the bake
        // object does not outlive this function.
        std::shared_ptr<QCDFileFormat> out;
        int calls = 0;
        BakeCharacter bake(*character, *avatar, nullptr, [&](std::shared_ptr<QCDFileFormat> f) {
            ++calls;
            out = std::move(f);
        });
        engine::Routine routine = bake.StartBake();
        // Frames run back to back; the dilation worker takes real time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The routine is advanced before each frame, and the loop ends when it reports that it has
        // finished. A bake that hangs runs into the deadline and fails the check below, where an
        // unlimited loop would block the whole test run.
        while (routine.Advance() && std::chrono::steady_clock::now() < deadline) {
            stepper->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(routine.Done()) << "the bake ends";
        EXPECT_EQ(calls, 1);
        return out;
    }

    // The scene seen from the front with ambient light only: albedo as it is.
    std::shared_ptr<engine::Texture2D> Picture() {
        engine::Object* cam = scene.CreateObject("Camera");
        // Height 0.95 is the middle of the figure, which spans 0.2 to 1.7. The half turn about y
        // makes the camera look back along -z at the quads. With 40 degrees taken vertically it
        // sees about 2.18 units at distance 3, so the figure fills some 88 of the 128 rows.
        cam->GetTransform().SetPosition({0, 0.95f, 3.0f});
        cam->GetTransform().SetEulerAngles({0, 180, 0});
        auto* camera = cam->AddComponent<engine::Camera>();
        camera->SetFieldOfView(40);
        camera->SetBackgroundColor({0, 0, 0, 1});
        const int w = 96, h = 128;
        engine::RenderTexture target(w, h, 24, engine::RenderTextureFormat::ARGB32, 1);
        camera->SetTargetTexture(&target);
        camera->Render();
        // The target is a local of this function, so the camera must let go of it before it is
        // destroyed.
        camera->SetTargetTexture(nullptr);
        auto picture = std::make_shared<engine::Texture2D>(w, h, engine::TextureFormat::RGBA32, false);
        // ReadPixels takes its pixels from the active render texture, which is global state. The
        // earlier one is put back so that later rendering does not find a target that has ceased
        // to exist.
        engine::RenderTexture* previous = engine::RenderTexture::Active();
        engine::RenderTexture::SetActive(&target);
        picture->ReadPixels(engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0, 0);
        engine::RenderTexture::SetActive(previous);
        // Removed at once and not at the end of a frame, so the bake and the next picture start
        // from a scene without this camera.
        scene.DestroyImmediate(cam);
        return picture;
    }

    // The loop is built on the scene and the stepper on the loop. Members are destroyed in reverse
    // order, so declaring them this way round lets each one go before the one it depends on.
    engine::Scene scene;
    std::unique_ptr<engine::Loop> loop;
    std::unique_ptr<engine::FrameStepper> stepper;
    // The scene owns the avatar, its component and the bones. The bake consumes them, so these
    // pointers must not be followed once frames have run after a bake.
    engine::Object* avatar = nullptr;
    test::FakeBakeableCharacter* character = nullptr;
    std::map<std::string, engine::Transform*> bones;
    // Items, renderers and materials hold bare pointers into these three lists, which keep the
    // meshes, materials and textures alive even after the bake has removed the character.
    std::vector<std::unique_ptr<engine::Mesh>> meshes;
    std::vector<std::unique_ptr<engine::Material>> materials;
    std::vector<std::shared_ptr<engine::Texture2D>> textures;
};

// Keeps empty fields, so a stray comma shows up in a comparison: "a,b" gives two entries, "a,"
// gives "a" and an empty one, and an empty text gives one empty entry. After a trailing comma
// start equals the size, which the loop condition admits and substr() accepts.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find(',', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

TEST_F(BakeCharacterFixture, TheFileHoldsEveryChunkInTheBakesLayout) {
    Build();
    const std::shared_ptr<QCDFileFormat> file = Bake();
    ASSERT_TRUE(file);
    // Has to be read before the steps at the end of this test, after which the component is gone.
    EXPECT_EQ(character->infoCalls, 9) << "the nine baked parts";

    // The combined body: top then bottom, bones numbered as first met.
    const auto& body = file->GetItem(QCDdataParts::CombinedGeo).GetDataBlock()->Elements;
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(body[0]->SignatureText(), "CGeo");
    EXPECT_EQ(body[1]->SignatureText(), "SBns");
    // The top lists spine and Head, which become 0 and 1. The bottom lists the root and the spine:
    // the root is new and becomes 2, while the spine already has 0.
    EXPECT_EQ(Split(file->TextOf(body[1]->Data)), (std::vector<std::string>{"Mid_Spine_Jnt_00", "Head", BakeCharacter::RootBone}));
    std::unique_ptr<engine::Mesh> combined = MeshBakingUtilities::ReadMesh(body[0]->Data, true);
    ASSERT_TRUE(combined);
    // Four vertices of the top come first and four of the bottom follow. The head is not among
    // them; it has a chunk of its own.
    ASSERT_EQ(combined->VertexCount(), 8);
    ASSERT_EQ(combined->BoneWeights().size(), 8u);
    EXPECT_EQ(combined->BoneWeights()[0].boneIndex0, 0) << "the top's spine";
    // In its own mesh the bottom is weighted to index 0. Had that been copied unchanged, the legs
    // would follow the spine.
    EXPECT_EQ(combined->BoneWeights()[4].boneIndex0, 2) << "the bottom's root, at the bottom's vertex offset";
    ASSERT_EQ(combined->Bindposes().size(), 3u);
    // Column 3 of a bind pose is its translation, here minus the rest height of 1.0 + 0.45.
    EXPECT_NEAR(combined->Bindposes()[1].GetColumn(3).y, -1.45f, 1e-3f) << "the head bone's bind pose";
    // Body coordinates in their parts' regions of the shipped layout.
    std::vector<TextureItem> probe(2);
    // GetAtlasCoords() goes by the part and fills in the rect, so the part must be set first and
    // the rect may be read only afterwards.
    probe[0].part = CharacterParts::Top;
    probe[1].part = CharacterParts::Bottom;
    PositionAtlas().GetAtlasCoords(probe);
    // Vertex 2 had uv (1, 1), and its u is expected at left + 1 * height: the region's height
    // scales u as well as v. Vertex 4 had v = 0, which lands exactly on the region's top value.
    EXPECT_NEAR(combined->Uv()[2].x, probe[0].rect->left + probe[0].rect->height, 1e-3f);
    EXPECT_NEAR(combined->Uv()[4].y, probe[1].rect->top, 1e-3f);

    const auto& head = file->GetItem(QCDdataParts::Head).GetDataBlock()->Elements;
    // The order of the elements is checked along with their kinds. The head repair's test expects
    // the same three as Head, SBns, HBPM, so the two writers differ here.
    ASSERT_EQ(head.size(), 3u);
    EXPECT_EQ(head[0]->SignatureText(), "HBPM");
    EXPECT_EQ(head[1]->SignatureText(), "Head");
    EXPECT_EQ(head[2]->SignatureText(), "SBns");
    EXPECT_EQ(file->TextOf(head[2]->Data), "Head");
    const engine::Json placements = engine::ParseJson(file->TextOf(head[0]->Data), false);
    ASSERT_TRUE(placements.is_array());
    EXPECT_EQ(placements[0]["Bones"][0], "Head");
    EXPECT_EQ(placements[0]["LocalPosition"]["w"], 4.0);

    const auto& atlas = file->GetItem(QCDdataParts::DiffuseAtlas).GetDataBlock()->Elements;
    ASSERT_EQ(atlas.size(), 1u);
    EXPECT_EQ(atlas[0]->SignatureText(), "DAtl");
    // The size given here is a placeholder that LoadImage() replaces with that of the picture, as
    // the width check shows.
    engine::Texture2D png(1, 1);
    ASSERT_TRUE(png.LoadImage(atlas[0]->Data));
    EXPECT_EQ(png.Width(), 1024);
    // Pixels are counted first so that a failure gives one number and not up to 1024 * 1024
    // messages. The parts cover just their own regions; the dilation has to fill the gaps between
    // them.
    int transparent = 0;
    for (const engine::Color32& p : png.GetPixels32()) transparent += p.a != 255;
    EXPECT_EQ(transparent, 0) << "dilated: every pixel opaque";
    EXPECT_TRUE(file->HasItem(QCDdataParts::NormalAtlas));
    EXPECT_TRUE(file->GetItem(QCDdataParts::NormalAtlas).GetDataBlock()->Elements.empty()) << "never produced";

    const auto& eyes = file->GetItem(QCDdataParts::Eyes).GetDataBlock()->Elements;
    ASSERT_EQ(eyes.size(), 1u);
    // The signature comes from the type passed to Static(), and the bone name from the attach
    // component travels as a sub-element of the geometry.
    EXPECT_EQ(eyes[0]->SignatureText(), "LEye");
    ASSERT_TRUE(eyes[0]->SubElement);
    EXPECT_EQ(eyes[0]->SubElement->SignatureText(), "AtPo");
    EXPECT_EQ(file->TextOf(eyes[0]->SubElement->Data), "Head");
    const auto& gums = file->GetItem(QCDdataParts::Gums).GetDataBlock()->Elements;
    ASSERT_EQ(gums.size(), 1u);
    EXPECT_EQ(gums[0]->SignatureText(), "UTth");
    EXPECT_TRUE(file->HasItem(QCDdataParts::Accessories));
    EXPECT_TRUE(file->GetItem(QCDdataParts::Accessories).GetDataBlock()->Elements.empty()) << "an item without a bone is left out";

    const auto& hair = file->GetItem(QCDdataParts::FacialHair).GetDataBlock()->Elements;
    ASSERT_EQ(hair.size(), 2u);
    EXPECT_EQ(hair[0]->SignatureText(), "VxID");
    EXPECT_EQ(hair[0]->Data, (std::vector<std::uint8_t>{12, 0, 0, 0}));
    ASSERT_TRUE(hair[0]->SubElement);
    // Each component is a four-byte little-endian integer: 2000 is 0x7D0 and gives D0 07 00 00,
    // while -4000 is 0xFFFFF060 and gives 60 F0 FF FF.
    EXPECT_EQ(hair[0]->SubElement->SignatureText(), "Vec3");
    // 0.1 * 20000 = 2000, -0.2 * 20000 = -4000, 0.00003 * 20000 = 0.6 truncated to 0.
    EXPECT_EQ(hair[0]->SubElement->Data, (std::vector<std::uint8_t>{0xD0, 0x07, 0, 0, 0x60, 0xF0, 0xFF, 0xFF, 0, 0, 0, 0}));
    // The vertex number is signed: -3 in two's complement is 0xFFFFFFFD, lowest byte first.
    EXPECT_EQ(hair[1]->Data, (std::vector<std::uint8_t>{0xFD, 0xFF, 0xFF, 0xFF}));

    stepper->Step(2);
    EXPECT_TRUE(scene.Find("Avatar") == nullptr) << "the bake consumes the live character";
    EXPECT_TRUE(scene.Find("Bake Object") == nullptr);
}

TEST_F(BakeCharacterFixture, TheEyesSlotHoldsTheGumsTextureOverTheEyesRender) {
    Build();
    std::vector<TextureItem> probe(1);
    probe[0].part = CharacterParts::Eyes;
    PositionAtlas().GetAtlasCoords(probe);
    // Turns the region into pixels of a 1024 x 1024 atlas. These numbers must agree with the size
    // of the baked picture for the samples below to hit the slot.
    const auto slot = TextureBakingUtilities::SlotOf(*probe[0].rect, 1024, 1024);
    const std::shared_ptr<QCDFileFormat> file = Bake();
    ASSERT_TRUE(file);
    engine::Texture2D png(1, 1);
    ASSERT_TRUE(png.LoadImage(file->GetItem(QCDdataParts::DiffuseAtlas).GetElement(QCDdataType::DAtl, 0)->Data));
    // Both samples stay 20 pixels inside the slot, clear of its borders. This one lies in the low
    // rows where the gums are opaque; the other lies near the far corner, where the right half of
    // the eyes' texture shows through.
    const engine::Color gum = png.GetPixel(slot.x + 20, slot.y + 20);
    EXPECT_NEAR(gum.r, 0.9f, 0.02f) << "the gums' opaque rows";
    EXPECT_NEAR(gum.g, 0.3f, 0.02f);
    const engine::Color eye = png.GetPixel(slot.x + slot.width - 20, slot.y + slot.height - 20);
    EXPECT_NEAR(eye.b, 0.8f, 0.02f) << "the eyes render where the gums are transparent";
    EXPECT_NEAR(eye.r, 0.2f, 0.02f);
}

// Only a part's first item is rendered, but every item's coordinates go into the part's region;
// without gums the eyes' slot holds the eyes alone; facial hair without joints still has its chunk.
TEST_F(BakeCharacterFixture, SecondItemsAreMappedNotRenderedAndMissingPartsLeaveTheirChunks) {
    Skinned(CharacterParts::Head, Quad(-0.15f, 1.35f, 0.15f, 1.7f, 0.0f, 0), {"Head"}, Halves({0.9f, 0.7f, 0.6f, 1}, {0.8f, 0.5f, 0.4f, 1}));
    // Both halves are the same green, so magenta found in this slot can come from the second item
    // alone.
    Skinned(CharacterParts::Top, Quad(-0.25f, 0.9f, 0.25f, 1.35f, 0.0f, 0), {"Mid_Spine_Jnt_00"}, Halves({0.1f, 0.6f, 0.2f, 1}, {0.1f, 0.6f, 0.2f, 1}));
    // A second top item, in a colour the atlas must not show.
    Static(CharacterParts::Top, Quad(-0.3f, 1.0f, 0.3f, 1.1f, 0.05f, 0), "", QCDdataType::None, Halves({1, 0, 1, 1}, {1, 0, 1, 1}));
    // Fetched right after the call that added it, because the next Static() puts another mesh at
    // the back. The fixture owns it, so its uvs can still be read after the bake.
    engine::Mesh* second = meshes.back().get();
    Static(CharacterParts::Eyes, Quad(-0.08f, 0.05f, 0.08f, 0.1f, 0.01f, 0), "Head", QCDdataType::REye, Halves({0.2f, 0.2f, 0.8f, 1}, {0.2f, 0.2f, 0.8f, 1}));
    character->partsByKind[CharacterParts::Facialhair].items.push_back({nullptr, nullptr, nullptr, QCDdataType::None, "no.joints"});

    std::vector<TextureItem> probe(2);
    probe[0].part = CharacterParts::Top;
    probe[1].part = CharacterParts::Eyes;
    PositionAtlas().GetAtlasCoords(probe);
    const std::shared_ptr<QCDFileFormat> file = Bake();
    ASSERT_TRUE(file);
    // The bake rewrites the uvs of the item's own mesh. They started at the corners 0 and 1 and
    // must now lie within the top's region, with a small margin for rounding.
    for (const engine::Vector2& uv : second->Uv()) {
        EXPECT_GE(uv.x, probe[0].rect->left - 1e-4f);
        EXPECT_LE(uv.x, probe[0].rect->left + probe[0].rect->height + 1e-4f);
        EXPECT_GE(uv.y, probe[0].rect->top - 1e-4f);
        EXPECT_LE(uv.y, probe[0].rect->top + probe[0].rect->height + 1e-4f);
    }
    engine::Texture2D png(1, 1);
    ASSERT_TRUE(png.LoadImage(file->GetItem(QCDdataParts::DiffuseAtlas).GetElement(QCDdataType::DAtl, 0)->Data));
    const auto top = TextureBakingUtilities::SlotOf(*probe[0].rect, 1024, 1024);
    // The second item's uvs span the whole region, so if it were rendered it would fill the slot.
    // Looking at every fourth pixel in each direction is therefore enough to notice it.
    int magenta = 0;
    for (int y = top.y; y < top.y + top.height; y += 4)
        for (int x = top.x; x < top.x + top.width; x += 4) {
            const engine::Color c = png.GetPixel(x, y);
            magenta += c.r > 0.9f && c.b > 0.9f && c.g < 0.1f;
        }
    EXPECT_EQ(magenta, 0) << "the second item is not rendered";
    const auto eyes = TextureBakingUtilities::SlotOf(*probe[1].rect, 1024, 1024);
    const engine::Color eye = png.GetPixel(eyes.x + 20, eyes.y + 20);
    EXPECT_NEAR(eye.b, 0.8f, 0.02f) << "no gums: the eyes alone";
    EXPECT_NEAR(eye.r, 0.2f, 0.02f);
    EXPECT_TRUE(file->HasItem(QCDdataParts::FacialHair));
    EXPECT_TRUE(file->GetItem(QCDdataParts::FacialHair).GetDataBlock()->Elements.empty());
    // For a missing part the fake character answers with a list of one blank item, not an empty
    // list. The bake must still write the chunk, with no elements in it.
    EXPECT_TRUE(file->HasItem(QCDdataParts::Gums)) << "a part the character lacks comes as one empty item";
    EXPECT_TRUE(file->GetItem(QCDdataParts::Gums).GetDataBlock()->Elements.empty());
    const auto& eyeElements = file->GetItem(QCDdataParts::Eyes).GetDataBlock()->Elements;
    ASSERT_EQ(eyeElements.size(), 1u);
    EXPECT_EQ(eyeElements[0]->SignatureText(), "REye");
}

TEST_F(BakeCharacterFixture, ABakerThatGoesAwayEndsTheBakeWithAnError) {
    Build();
    int calls = 0;
    BakeCharacter bake(*character, *avatar, nullptr, [&](std::shared_ptr<QCDFileFormat>) { ++calls; });
    engine::Routine routine = bake.StartBake();
    // The routine must still be waiting after its first step, otherwise there would be nothing
    // left to interrupt.
    ASSERT_TRUE(routine.Advance());
    engine::Object* bakeObject = scene.Find("Bake Object");
    ASSERT_NE(bakeObject, nullptr);
    // Destroyed immediately and with no frame in between, so the very next Advance() has to notice
    // the loss.
    scene.DestroyImmediate(bakeObject);
    EXPECT_THROW(routine.Advance(), BakeError) << "no wait for an atlas that cannot come";
    EXPECT_EQ(calls, 0);
}

TEST_F(BakeCharacterFixture, TheBakedFileRebuildsACharacterThatDrawsTheSamePicture) {
    Build();
    const engine::Color ambient = engine::RenderSettings::AmbientLight();
    // Ambient light is global. Both pictures are taken under the same full white, and the earlier
    // value is put back after the second.
    engine::RenderSettings::SetAmbientLight({1, 1, 1, 1});
    // Taken before the bake because the bake uses the live character up.
    const std::shared_ptr<engine::Texture2D> before = Picture();
    std::shared_ptr<QCDFileFormat> file = Bake();
    ASSERT_TRUE(file);
    // Otherwise the old quads could stand in the same place as the rebuilt ones, and the
    // comparison would pass without the file being drawn at all.
    stepper->Step(2);  // the live character's objects go

    // Saved with its template, read back as a film reads it.
    const engine::Json json = tools::CustomCharacterTemplate({});
    file->AddItem(QCDdataParts::Template, std::make_shared<QCDFileFormat::DataBlock>(
                                              std::make_shared<QCDFileFormat::DataElement>(QCDdataType::TmpL, json.dump())));
    // The process id keeps test runs that go on at the same time from writing over each other's
    // file.
    const auto path = std::filesystem::temp_directory_path() / ("qv_bake_" + std::to_string(::getpid()) + ".qcd");
    {
        // The stream is a temporary that closes at the end of its statement, so all bytes are on
        // disk before the file is opened for reading.
        const std::vector<std::uint8_t> bytes = file->SerializeToBytes(QCDSaveSettings::ContainsBakedData);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto reread = std::make_shared<QCDFileFormat>(std::make_shared<NormalFileHandle>(path.string()));
    ASSERT_TRUE(reread->IsValid());
    ASSERT_TRUE(reread->LoadBakedCharacter());
    // The skeleton comes from the source installed in SetUp(), and the body from the reread file.
    // The object has to stay alive until the second picture has been taken.
    BakedCharacterObject baked(scene, BakedCharacterObject::SkeletonID(ExtendedJObject(json)), std::make_shared<ExtendedJObject>(json), reread);
    const std::shared_ptr<engine::Texture2D> after = Picture();
    std::filesystem::remove(path);
    // For looking at the result by eye: with the variable set to out, the pictures go to
    // out.before.png and out.after.png.
    if (const char* out = std::getenv("QV_PICTURE_OUT")) {
        std::ofstream(std::string(out) + ".before.png", std::ios::binary).write(reinterpret_cast<const char*>(before->EncodeToPNG().data()), static_cast<std::streamsize>(before->EncodeToPNG().size()));
        std::ofstream(std::string(out) + ".after.png", std::ios::binary).write(reinterpret_cast<const char*>(after->EncodeToPNG().data()), static_cast<std::streamsize>(after->EncodeToPNG().size()));
    }
    engine::RenderSettings::SetAmbientLight(ambient);

    int figure = 0, differing = 0;
    double total = 0;
    const auto a = before->GetPixels(), b = after->GetPixels();
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The sum of three channel differences, so it runs from 0 to 3. Alpha is left out.
        const float d = std::fabs(a[i].r - b[i].r) + std::fabs(a[i].g - b[i].g) + std::fabs(a[i].b - b[i].b);
        if (a[i].r + a[i].g + a[i].b > 0.1f) ++figure;
        if (d > 0.15f) ++differing;
        total += d;
    }
    // Guards against two black pictures that agree. The three body quads cover about 0.61 square
    // units, roughly 2100 of the 12288 pixels, against the 1228 asked for.
    EXPECT_GT(figure, static_cast<int>(a.size()) / 10) << "the character fills part of the picture";
    // The limit of 122 pixels leaves room for the accessory, which the live character shows and
    // the bake leaves out: 0.2 by 0.05 units, some 12 by 3 pixels.
    EXPECT_LT(differing, static_cast<int>(a.size()) / 100) << "pixels that differ much";
    EXPECT_LT(total / static_cast<double>(a.size()), 0.02) << "mean difference";
}

} // namespace
} // namespace qv
