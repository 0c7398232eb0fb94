// A bundle's object asset becomes a template hierarchy with its skinned renderer and its data
// sprite; a damaged object is no asset (the loader reports it) and leaves nothing behind.
#include "avatarclient/bundles/AssetBundleRef.h"
#include "avatarclient/requests/DovinaSpriteComponent.h"
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "tools/archive/ArchiveObjectWriter.h"
#include "tools/archive/AssetArchiveWriter.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The order of the members matters: the loop refers to the scene and the stepper to the loop, so
// each is built after what it uses and destroyed before it.
class AssetBundleRefObjectTest : public ::testing::Test {
protected:
    // One frame makes the scene the current one.
    void SetUp() override { stepper_.Step(); }
    // Runs before the members are destroyed, so the bundles are forgotten while the scene still
    // exists.
    void TearDown() override { AssetBundleRef::ForgetLoadedBundles(); }
    engine::Scene scene_;
    engine::Loop loop_{scene_};
    engine::FrameStepper stepper_{loop_};
};

TEST_F(AssetBundleRefObjectTest, TheTemplateCarriesItsRendererBoundToItsBonesAndItsDataSprite) {
    auto bundle = AssetBundleRef::LoadFromMemory(tools::ArchiveObjectWriter::GoldenObject());
    ASSERT_TRUE(bundle->IsLoaded());
    // Takes the one reference that SafeRelease gives back at the end, which makes that call the
    // last release.
    bundle->AddRef();
    // An empty name asks for the primary asset; the next check shows that its full path leads to
    // the same object.
    engine::Object* golden = bundle->LoadAsset("");
    ASSERT_NE(golden, nullptr);
    EXPECT_EQ(bundle->LoadAsset("assets/golden.prefab"), golden) << "made once";
    EXPECT_EQ(golden->Name(), "golden");
    EXPECT_FALSE(golden->ActiveSelf());
    const auto children = golden->GetTransform().Children();
    ASSERT_EQ(children.size(), 2u);
    // The first child is the root of the bones and the second carries the renderer, so the order
    // of the children is part of what is tested.
    engine::Object& part = children[1]->GetObject();
    auto* renderer = part.GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->SharedMesh(), nullptr);
    EXPECT_EQ(renderer->SharedMesh()->VertexCount(), 4);
    // Compares pointers, not names: the bones must be the transforms of this very template, the
    // first child and that child's own first child.
    EXPECT_EQ(renderer->Bones(), (std::vector<engine::Transform*>{children[0], children[0]->Children()[0]}));
    ASSERT_NE(renderer->SharedMaterial(), nullptr);
    EXPECT_NE(renderer->SharedMaterial()->GetTexture("_MainTex"), nullptr);
    auto* sprite = part.GetComponent<DovinaSpriteComponent>();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->spriteName, "DovinaExtraValue");
    EXPECT_FALSE(sprite->Enabled());
    ASSERT_NE(sprite->texture.Get(), nullptr);
    EXPECT_EQ(sprite->texture->GetRawTextureData(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    // These handles read as null once their object is destroyed. The raw pointers above dangle
    // after the release, so only the handles may be looked at from there on.
    engine::Ref<engine::Object> made(golden);
    engine::Ref<engine::Texture2D> data(sprite->texture.Get());
    EXPECT_TRUE(bundle->SafeRelease());
    EXPECT_EQ(made.Get(), nullptr) << "the template leaves with the bundle";
    EXPECT_EQ(data.Get(), nullptr) << "and so do its textures";
}

TEST_F(AssetBundleRefObjectTest, ADamagedObjectIsNoAssetAndLeavesNothingBehind) {
    tools::AssetArchiveWriter w;
    w.AddText("assets/ok.prefab", "object", R"({"name": "ok"})");
    // The missing texture is named by a component of a child, so the failure lies below the root
    // and the whole hierarchy has to go. The next asset does the same with a missing mesh.
    w.AddText("assets/bad.prefab", "object",
              R"({"children": [{"name": "p", "components": [{"type": "DovinaSpriteComponent", "spriteName": "DovinaExtraValue", "texture": "gone"}]}]})");
    w.AddText("assets/nomesh.prefab", "object", R"({"children": [{"components": [{"type": "SkinnedMeshRenderer", "mesh": "gone"}]}]})");
    w.AddText("assets/readme.txt", "text", "hello");
    auto bundle = AssetBundleRef::LoadFromMemory(w.Build());
    ASSERT_TRUE(bundle->IsLoaded());
    // Counted after the bundle has loaded, so a difference can only come from the two failing
    // assets. It is compared before the good asset is made, since that one adds an object of its
    // own.
    const std::size_t before = scene_.ObjectCount();
    EXPECT_EQ(bundle->LoadAsset("assets/bad.prefab"), nullptr);
    EXPECT_EQ(bundle->LoadAsset("assets/nomesh.prefab"), nullptr);
    EXPECT_EQ(scene_.ObjectCount(), before) << "nothing half-made stays in the scene";
    ASSERT_NE(bundle->LoadAsset("assets/ok.prefab"), nullptr);
    EXPECT_EQ(bundle->LoadAsset("assets/ok.prefab")->Name(), "ok");
    ASSERT_NE(bundle->LoadAsset("assets/readme.txt"), nullptr) << "an asset of another type is a plain template";
}

} // namespace
} // namespace qv
