// Shared base models: one per body, keyed by the body archive's name or the template, with the
// synthetic body's blend shapes attached and indexed; disposed with its last user unless it is
// the built-in body.
#include "avatar/body/DovinaBaseModel.h"
#include "avatar/files/DovinaBlendShape.h"
#include "avatar/files/DovinaExtraValue.h"
#include "avatar/body/DovinaInitializer.h"
#include "avatarclient/requests/DovinaSpriteComponent.h"
#include "avatarclient/bundles/AssetBundleRef.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "tools/archive/AssetArchiveWriter.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qv {
namespace {

// The shared base models, the loaded bundles and the initializer's tables are static and outlive a
// single test, so they are cleared on both sides of each one.
class DovinaBaseModelTest : public ::testing::Test {
protected:
    // Clearing beforehand matters as much as afterwards: a test of another suite in the same
    // process may have left a model behind, and AliveCount would then start above 0.
    void SetUp() override {
        DovinaSharedBaseModel::ForgetAll();
        AssetBundleRef::ForgetLoadedBundles();
        DovinaInitializer::ResetForNewRun();
    }
    void TearDown() override {
        DovinaSharedBaseModel::ForgetAll();
        AssetBundleRef::ForgetLoadedBundles();
        DovinaInitializer::ResetForNewRun();
    }
    // A body template: a skinned renderer over the synthetic mesh and its blend shapes as a sprite.
    engine::Object* Body(const std::vector<std::uint8_t>& blendShapes) {
        engine::Object* body = scene_.CreateObject("body");
        auto* renderer = scene_.CreateObject("mesh", &body->GetTransform())->AddComponent<engine::SkinnedMeshRenderer>();
        // The fixture keeps ownership, while the renderer below gets a plain pointer. The vector
        // may grow without harm, since the meshes themselves stay where they are on the heap.
        meshes_.push_back(SyntheticDovinaBody::MakeMesh());
        renderer->SetSharedMesh(meshes_.back().get());
        auto* sprite = body->AddComponent<DovinaSpriteComponent>();
        sprite->spriteName = "DovinaBlendShape";
        // The face shapes travel as bytes packed into a texture, the form in which a body archive
        // carries them. An empty or damaged list can be tested by passing other bytes.
        textures_.push_back(DovinaExtraValue::EncodeToSprite(blendShapes));
        sprite->texture = textures_.back().get();
        return body;
    }
    // Ties the body to a bundle. That is what gives the shared model its key in the first test;
    // results built without a bundle are used for the failing cases.
    DovinaAssetRequest::Result FromBundle(engine::Object* body, const std::shared_ptr<AssetBundleRef>& bundle) {
        return std::make_shared<DovinaRequestResult>(DovinaEngineAsset{engine::Ref<engine::Object>(body), {}, false}, bundle, true);
    }

    engine::Scene scene_;
    std::vector<std::shared_ptr<engine::Mesh>> meshes_;
    std::vector<std::unique_ptr<engine::Texture2D>> textures_;
    const SyntheticDovinaBody synthetic_ = SyntheticDovinaBody::Make();
};

// Two base models made from one result must end up with one shared model behind them, which lives
// exactly as long as the last of them.
TEST_F(DovinaBaseModelTest, TwoAvatarsOfOneBodyArchiveShareItUntilTheLastLetsGo) {
    qv::tools::AssetArchiveWriter w;
    // The archive's content plays no part, because the body object is made in the scene. Only the
    // bundle's name is needed, as the key.
    w.AddText("body", "object", "{}");
    const auto bundle = AssetBundleRef::LoadFromMemory(w.Build());
    ASSERT_TRUE(bundle->IsLoaded());
    engine::Object* body = Body(synthetic_.blendShapeBytes);
    const auto result = FromBundle(body, bundle);

    std::string error;
    auto first = DovinaBaseModel::Create(false, result, &error);
    ASSERT_NE(first, nullptr) << error;
    // The first argument is true here, which makes this base model take the shared mesh itself.
    // The first one passed false and gets a copy, so that changes to its mesh don't reach the
    // other avatar.
    auto second = DovinaBaseModel::Create(true, result, &error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_EQ(first->sharedBaseModel, second->sharedBaseModel);
    EXPECT_EQ(first->Key(), bundle->AssetBundle->Name());
    // A search from the end limited to position 0 can match only at the start, so this tests for
    // the prefix.
    EXPECT_EQ(first->Key().rfind("bundle-", 0), 0u);
    EXPECT_EQ(DovinaBaseModel::UseCount(first->sharedBaseModel.get()), 2);
    EXPECT_EQ(second->mesh, second->sharedBaseModel->mesh) << "a body mask uses the shared mesh";
    EXPECT_NE(first->mesh, first->sharedBaseModel->mesh) << "otherwise an own copy";
    EXPECT_EQ(first->sharedBaseModel->mesh->Name(), "SHARED_MESH");

    // The synthetic body's face shapes, attached and indexed in item order.
    const auto items = DovinaBlendShape::BytesToBlendShapeItems(synthetic_.blendShapeBytes);
    ASSERT_FALSE(items.empty());
    ASSERT_EQ(first->BlendShapeNames().size(), items.size());
    EXPECT_EQ(first->sharedBaseModel->mesh->BlendShapeCount(), static_cast<int>(items.size()));
    // The position in the decoded list is also the index in the mesh. The name list and both index
    // maps have to agree on it, since callers use these indexes directly on the renderer.
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(first->BlendShapeNames()[i], items[i].names.Name);
        EXPECT_EQ(first->AllBlendShapeIndexes().at(items[i].names.Name), static_cast<int>(i));
        // The facial map uses the short shape name as its key, the full map the mesh name, and
        // both lead to the same index.
        if (items[i].names.IsFacialExpression) {
            EXPECT_EQ(first->FacialBlendShapeIndexes().at(items[i].names.BlendShapeName), static_cast<int>(i));
        }
    }
    // One triangle list for each submesh, taken from the template's mesh and so independent of
    // what is later done to the copies.
    EXPECT_EQ(first->OriginalTriangles().size(), static_cast<std::size_t>(meshes_.front()->SubMeshCount()));
    EXPECT_EQ(first->OriginalTriangles().front(), meshes_.front()->GetTriangles(0));

    // A weak pointer, since a shared one would itself keep the mesh alive and spoil the last
    // check.
    std::weak_ptr<engine::Mesh> sharedMesh = first->sharedBaseModel->mesh;
    first.reset();
    EXPECT_EQ(DovinaSharedBaseModel::AliveCount(), 1u) << "kept while one avatar wears it";
    second.reset();
    EXPECT_EQ(DovinaSharedBaseModel::AliveCount(), 0u);
    EXPECT_TRUE(sharedMesh.expired()) << "its mesh goes with it";
}

// Three ways to fail: no renderer, a shape name used twice, and no built-in body. Each gives null
// with its own reason and leaves nothing registered.
TEST_F(DovinaBaseModelTest, ABodyThatCannotBeSharedGivesNothingWithTheReason) {
    std::string error;
    engine::Object* bare = scene_.CreateObject("bare");
    EXPECT_EQ(DovinaBaseModel::Create(false, std::make_shared<DovinaRequestResult>(DovinaEngineAsset{engine::Ref<engine::Object>(bare), {}, false}, false), &error),
              nullptr);
    EXPECT_NE(error.find("no skinned renderer"), std::string::npos) << error;

    // One face shape under two mesh names: its shape name is recorded twice.
    auto items = DovinaBlendShape::BytesToBlendShapeItems(synthetic_.blendShapeBytes);
    const auto& shape = items.front();
    // Replaces the part before the first dot by as many x characters and keeps the rest:
    // dovina.jawOpen would become xxxxxx.jawOpen. The mesh names differ, while the short shape
    // name stays the same.
    const std::string other = std::string(shape.names.Name.find('.'), 'x') + shape.names.Name.substr(shape.names.Name.find('.'));
    const DovinaBlendShape::Item copy(other, shape.Indexes, shape.DeltaVertices, shape.DeltaNormals, shape.DeltaTangents);
    // Confirms that the two names really clash, as the case depends on it.
    ASSERT_EQ(copy.names.BlendShapeName, shape.names.BlendShapeName);
    std::vector<std::uint8_t> twice{2, 0, 0, 0}; // the count, then the items
    shape.WriteTo(twice);
    copy.WriteTo(twice);
    error.clear();
    engine::Object* doubled = Body(twice);
    EXPECT_EQ(DovinaBaseModel::Create(false, std::make_shared<DovinaRequestResult>(DovinaEngineAsset{engine::Ref<engine::Object>(doubled), {}, false}, false), &error),
              nullptr);
    EXPECT_NE(error.find("twice"), std::string::npos) << "[" << error << "]";

    // No result means the built-in body; without one in the resources there is none.
    error.clear();
    const auto shipped = engine::Resources::Root();
    // Points the resources at a directory that isn't there. The root is put back before the
    // message is checked, and the check in between is an EXPECT, which doesn't leave the test
    // early, so later tests get their resources again.
    engine::Resources::SetRoot(std::filesystem::temp_directory_path() / "qv-no-resources-here");
    // Needed after the change of root, or a built-in body cached earlier could still be found.
    DovinaInitializer::ResetForNewRun();
    EXPECT_EQ(DovinaBaseModel::Create(false, nullptr, &error), nullptr);
    engine::Resources::SetRoot(shipped);
    EXPECT_NE(error.find("no base model"), std::string::npos) << error;
    EXPECT_EQ(DovinaSharedBaseModel::AliveCount(), 0u);
}

} // namespace
} // namespace qv
