/*
 * Checks reusable buffers, mesh copies and the binding of vertices to bones by distance. The
 * buffer tests write through views and read back through the list, which shows that both share one
 * storage and that changing a count leaves the elements alone. The binding tests place bones along
 * the x axis around one vertex and compare the four bone places it receives. Bone 0 has a special
 * part there: it takes whatever weight the bones in reach leave over.
 */
#include "avatarclient/helpers/DovinaTempBuffer.h"
#include "avatarclient/helpers/MeshExtensions.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <array>

namespace qv {
namespace {

using engine::Vector3;

TEST(DovinaTempBuffer, CountsChangeWithoutTouchingStorage) {
    DovinaTempBuffer::List<int> list;
    DovinaTempBuffer::EnsureListElemCount(list, 10);
    // The view covers the list's own storage, so the squares written through it are what Items()
    // returns. It is sized by the storage, hence at least 10 rather than exactly 10.
    auto storage = DovinaTempBuffer::ExtractArrayFromListT(list);
    ASSERT_GE(storage.size(), 10u);
    for (int i = 0; i < 10; ++i) storage[static_cast<std::size_t>(i)] = i * i;
    EXPECT_EQ(list.Count(), 10u);
    EXPECT_EQ(list.Items()[9], 81);
    // Resizing may use the capacity up to its last element but never grows it: 10 of 10 passes and
    // 11 throws length_error.
    DovinaTempBuffer::ResizeList(list, 10);
    try {
        DovinaTempBuffer::ResizeList(list, 11);
        ADD_FAILURE() << "resized beyond the capacity";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "invalid size to resize.");
    }
    // A count of zero keeps the capacity of 10. Raising the count to 4 afterwards therefore
    // uncovers the old values, and index 3 still holds 3 * 3 = 9.
    DovinaTempBuffer::EnsureListElemCount(list, 0);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Capacity(), 10u);
    DovinaTempBuffer::EnsureListElemCount(list, 4);
    EXPECT_EQ(list.Items()[3], 9) << "elements are not cleared";
    EXPECT_EQ(DovinaTempBuffer::Vector3().Capacity(), 9963u);

    auto first = DovinaTempBuffer::GetBlendShapeFrameBuffer(500);
    // A smaller request returns the arrays already there, still 500 long, so a caller must keep
    // its own vertex count and not rely on size(). Only the request for 600 needs longer arrays.
    auto smaller = DovinaTempBuffer::GetBlendShapeFrameBuffer(100);
    EXPECT_EQ(smaller.vertices.data(), first.vertices.data());
    EXPECT_EQ(smaller.vertices.size(), 500u);
    auto larger = DovinaTempBuffer::GetBlendShapeFrameBuffer(600);
    EXPECT_EQ(larger.normals.size(), 600u);
    EXPECT_EQ(larger.tangents.size(), 600u);
}

TEST(MeshExtensions, CloneLeavesTheBlendShapesAndSecondUvsUnlessAsked) {
    engine::Mesh mesh("m");
    mesh.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh.SetUv({{0, 0}, {1, 0}, {0, 1}});
    mesh.SetUv2({{0, 0}, {1, 0}, {0, 1}});
    mesh.SetTriangles({0, 1, 2});
    // One frame at weight 100 that moves the first vertex up by 1; each of the three lists holds
    // one entry per vertex.
    mesh.AddBlendShapeFrame("dovina.jawOpen", 100.0f, {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}});
    // By default the copy keeps name, first UVs and triangles, and drops the second UVs and the
    // blend shapes. Passing true brings both along, and a null mesh gives a null copy.
    auto plain = MeshExtensions::Clone(&mesh);
    EXPECT_EQ(plain->Name(), "m");
    EXPECT_EQ(plain->Uv().size(), 3u);
    EXPECT_TRUE(plain->Uv2().empty());
    EXPECT_EQ(plain->BlendShapeCount(), 0);
    EXPECT_EQ(plain->Triangles(), mesh.Triangles());
    auto full = MeshExtensions::Clone(&mesh, true);
    EXPECT_EQ(full->BlendShapeCount(), 1);
    EXPECT_EQ(full->Uv2().size(), 3u);
    EXPECT_EQ(MeshExtensions::Clone(nullptr), nullptr);
}

// Binds a fresh one-vertex mesh per call. The fixture owns the mesh because the renderer is only
// given a raw pointer, and the mesh has to stay alive while its weights are read.
class BindBonesTest : public ::testing::Test {
protected:
    // One vertex at the origin; bones at the given distances along x; radius 1.
    engine::BoneWeight Bind(const std::vector<float>& distances) {
        engine::Object* owner = scene.CreateObject("owner");
        auto* renderer = owner->AddComponent<engine::SkinnedMeshRenderer>();
        mesh = std::make_unique<engine::Mesh>();
        mesh->SetVertices({{0, 0, 0}});
        renderer->SetSharedMesh(mesh.get());
        std::vector<engine::Transform*> bones;
        for (float d : distances) {
            engine::Object* bone = scene.CreateObject("bone");
            bone->GetTransform().SetPosition({d, 0, 0});
            bones.push_back(&bone->GetTransform());
        }
        MeshExtensions::BindBones(*renderer, bones, 1.0f);
        // Each bone gets one bind pose, including bones too far away to influence the vertex.
        EXPECT_EQ(mesh->Bindposes().size(), distances.size());
        EXPECT_EQ(renderer->BoneCount(), distances.size());
        return mesh->BoneWeights().at(0);
    }
    engine::Scene scene;
    std::unique_ptr<engine::Mesh> mesh;
};

TEST_F(BindBonesTest, WeightsByDistanceFillUpToOneOnBoneZero) {
    // With radius 1 the weight is 1 minus the distance: 0.3 gives 0.7, the bones at 10, 20 and 30
    // give nothing, and bone 0 receives the missing 0.3 although it is out of reach.
    auto one = Bind({10, 0.3f, 20, 30});
    EXPECT_EQ(one.boneIndex0, 1);
    EXPECT_NEAR(one.weight0, 0.7f, 1e-6f);
    EXPECT_EQ(one.boneIndex1, 0);
    EXPECT_NEAR(one.weight1, 0.3f, 1e-6f);
    EXPECT_EQ(one.weight2, 0.0f);

    // The raw weights 0.8 and 0.6 sum to 1.4, above one, so both are divided by 1.4 to about 0.571
    // and 0.429. Nothing is left for bone 0, whose place stays at zero.
    auto two = Bind({10, 0.2f, 0.4f, 30});
    EXPECT_EQ(two.boneIndex0, 1);
    EXPECT_NEAR(two.weight0, 0.8f / 1.4f, 1e-6f);
    EXPECT_EQ(two.boneIndex1, 2);
    EXPECT_NEAR(two.weight1, 0.6f / 1.4f, 1e-6f);
    EXPECT_EQ(two.boneIndex2, 0);
    EXPECT_EQ(two.weight2, 0.0f);
    EXPECT_EQ(two.weight3, 0.0f);

    // With no bone in reach the whole weight falls to bone 0, so the vertex is never left unbound.
    auto none = Bind({10, 20, 30, 40});
    EXPECT_EQ(none.boneIndex0, 0);
    EXPECT_EQ(none.weight0, 1.0f);
}

TEST_F(BindBonesTest, AtOneOrLessTheLightestPlaceGoesToBoneZeroAndAnyBoneCountWorks) {
    // Places run from heaviest to lightest, and a bone may hold two of them: for two bones at 0.9
    // and 0.2, bone 0 has its own 0.1 and also the missing 0.1. Where bone 0 is the lightest of
    // four, the raw sum is 0.8625, so it ends with 0.1375 + 0.05 = 0.1875.
    const struct {
        const char* label;
        std::vector<float> distances;
        std::array<int, 4> bones;
        std::array<float, 4> weights;
    } cases[] = {
        {"two halves sum to one: bone 0 takes an empty place", {10, 0.5f, 0.5f, 30}, {1, 2, 0, 0}, {0.5f, 0.5f, 0, 0}},
        // 0.2 + 0.15 + 0.1 + 0.05: the lightest bone (4) is dropped, bone 0 takes 1 - 0.5 + 0.05.
        {"four in reach below one", {10, 0.8f, 0.85f, 0.9f, 0.95f}, {0, 1, 2, 3}, {0.55f, 0.2f, 0.15f, 0.1f}},
        // Exactly one: still the first lightest (bone 2) goes, with its own weight, to bone 0.
        {"four in reach summing to one", {0.5f, 0.75f, 0.875f, 0.875f}, {0, 1, 0, 3}, {0.5f, 0.25f, 0.125f, 0.125f}},
        {"bone 0 itself the lightest", {0.95f, 0.5f, 0.75f, 0.9375f}, {1, 2, 0, 3}, {0.5f, 0.25f, 0.1875f, 0.0625f}},
        {"a single bone", {0.25f}, {0, 0, 0, 0}, {0.75f, 0.25f, 0, 0}},
        {"two bones", {0.9f, 0.2f}, {1, 0, 0, 0}, {0.8f, 0.1f, 0.1f, 0}},
    };
    for (const auto& c : cases) {
        const auto w = Bind(c.distances);
        const std::array<int, 4> bones{w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3};
        const std::array<float, 4> weights{w.weight0, w.weight1, w.weight2, w.weight3};
        EXPECT_EQ(bones, c.bones) << c.label;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(weights[k], c.weights[k], 1e-5f) << c.label << " place " << k;
    }

    // An empty bone list is refused with invalid_argument, since there is no bone 0 to take the
    // remaining weight. The mesh of the last Bind call is reused here.
    engine::Object* owner = scene.CreateObject("owner");
    auto* renderer = owner->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(mesh.get());
    EXPECT_THROW(MeshExtensions::BindBones(*renderer, {}, 1.0f), std::invalid_argument);
}

} // namespace
} // namespace qv
