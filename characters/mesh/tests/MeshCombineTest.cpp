// Combining placed meshes into one and duplicating a mesh: nothing of a vertex is lost, and the
// combined mesh draws what its parts drew.
#include <gtest/gtest.h>

#include "characters/mesh/MeshBakingUtilities.h"
#include "engine/Quaternion.h"
#include "engine/tests/RenderTestUtil.h"

#include <cmath>

namespace qv {
namespace {

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using Instance = MeshBakingUtilities::MeshInstance;

void ExpectNear(const Vector3& a, const Vector3& b, const char* what, std::size_t i) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what << " " << i;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what << " " << i;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what << " " << i;
}

// Three vertices with every channel, two bones and a blend shape of two frames.
std::unique_ptr<engine::Mesh> Triangle(float lift, bool withShape) {
    // lift is how far the middle vertex rises at full weight; the frame at 50 holds half of it.
    // Without withShape the mesh has no blend shape, which leaves a gap for Combine to fill.
    auto m = std::make_unique<engine::Mesh>("Triangle");
    m->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    m->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    // The middle tangent has w = -1, so a lost or recomputed sign shows up when w is compared.
    m->SetTangents({{1, 0, 0, 1}, {1, 0, 0, -1}, {1, 0, 0, 1}});
    m->SetUv({{0, 0}, {1, 0}, {0, 1}});
    m->SetUv2({{0.5f, 0.5f}, {1, 1}, {0, 0}});
    m->SetColors({engine::Color(1, 0, 0, 1), engine::Color(0, 1, 0, 1), engine::Color(0, 0, 1, 0.5f)});
    m->SetTriangles({0, 1, 2}, 0);
    engine::BoneWeight a, b;
    a.weight0 = 1;
    b.weight0 = 0.25f, b.weight1 = 0.75f, b.boneIndex1 = 1;
    m->SetBoneWeights({a, b, b});
    m->SetBindposes({Matrix4x4::Identity(), Matrix4x4::Translate({0, -1, 0})});
    if (withShape) {
        m->AddBlendShapeFrame("Lift", 50.0f, {{0, 0, 0}, {0, lift / 2, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0.1f, 0}, {0, 0, 0}});
        m->AddBlendShapeFrame("Lift", 100.0f, {{0, 0, 0}, {0, lift, 0}, {0, 0, 0}});
    }
    m->RecalculateBounds();
    return m;
}

TEST(MeshCombine, EveryChannelOfEveryInstanceLandsAtItsOffset) {
    const auto first = Triangle(0.5f, true);
    const auto second = Triangle(0.25f, false);
    const auto plain = std::make_unique<engine::Mesh>("Plain");
    plain->SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}});
    plain->SetTriangles({0, 2, 1}, 0);
    const Matrix4x4 moved = Matrix4x4::TRS({2, 0, 1}, Quaternion::Euler(0, 90, 0), Vector3::One() * 2.0f);
    // The null entry must take no room: second starts at vertex 3 and plain at 6, with 9 vertices
    // in total.
    const Instance instances[] = {{first.get(), Matrix4x4::Identity()}, {nullptr, moved}, {second.get(), moved},
                                  {plain.get(), Matrix4x4::Translate({0, 3, 0})}};
    const auto combined = MeshBakingUtilities::Combine(instances);
    ASSERT_TRUE(combined);
    EXPECT_EQ(combined->Name(), "Combined Character");
    ASSERT_EQ(combined->VertexCount(), 9);
    // Each index is raised by its mesh's offset and keeps its order, so plain's 0, 2, 1 becomes 6,
    // 8, 7; sorting them would turn the face over.
    EXPECT_EQ(combined->Triangles(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 8, 7}));
    EXPECT_TRUE(combined->Bindposes().empty());

    struct Part {
        const engine::Mesh* mesh;
        Matrix4x4 m;
        std::size_t offset;
    };
    for (const Part& part : {Part{first.get(), Matrix4x4::Identity(), 0}, Part{second.get(), moved, 3}}) {
        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t at = part.offset + i;
            // Positions take the whole matrix, normals and tangents only its turn and scale, and
            // those are then brought back to length 1. Multiplying the normals directly is right
            // here because the scale is uniform.
            ExpectNear(combined->Vertices()[at], part.m.MultiplyPoint(part.mesh->Vertices()[i]), "position", at);
            ExpectNear(combined->Normals()[at], part.m.MultiplyVector(part.mesh->Normals()[i]).Normalized(), "normal", at);
            const Vector4& t = part.mesh->Tangents()[i];
            const Vector3 direction = part.m.MultiplyVector({t.x, t.y, t.z}).Normalized();
            ExpectNear({combined->Tangents()[at].x, combined->Tangents()[at].y, combined->Tangents()[at].z}, direction, "tangent", at);
            // w holds the handedness of the tangent, not a direction, so it passes through
            // unchanged.
            EXPECT_EQ(combined->Tangents()[at].w, t.w) << at;
            EXPECT_EQ(combined->Uv()[at], part.mesh->Uv()[i]) << at;
            EXPECT_EQ(combined->Uv2()[at], part.mesh->Uv2()[i]) << at;
            EXPECT_EQ(combined->Colors()[at], part.mesh->Colors()[i]) << at;
            EXPECT_EQ(combined->BoneWeights()[at], part.mesh->BoneWeights()[i]) << at;
        }
    }
    // The plain mesh lacks every channel but positions: zeros, white and no weight in its place.
    ExpectNear(combined->Vertices()[8], {1, 3, 1}, "position", 8);
    // Index 7 is plain's second vertex, after 3 from first and 3 from second. The missing channels
    // must be filled for it, or they would be shorter than the vertex list.
    EXPECT_EQ(combined->Normals()[7], Vector3::Zero());
    EXPECT_EQ(combined->Uv()[7], Vector2(0, 0));
    EXPECT_EQ(combined->Colors()[7], engine::Color::White());
    EXPECT_EQ(combined->BoneWeights()[7], engine::BoneWeight{});

    // The first mesh's shape spans the whole mesh, zero where the other meshes are.
    ASSERT_EQ(combined->BlendShapeCount(), 1);
    const engine::BlendShape& shape = combined->BlendShapes()[0];
    EXPECT_EQ(shape.name, "Lift");
    ASSERT_EQ(shape.frames.size(), 2u);
    EXPECT_EQ(shape.frames[0].weight, 50.0f);
    EXPECT_EQ(shape.frames[1].weight, 100.0f);
    // In first the shape has 3 deltas; here it must be padded to 9, since a frame holds one delta
    // for each vertex of its mesh.
    EXPECT_EQ(shape.frames[1].deltaVertices.size(), 9u);
    ExpectNear(shape.frames[1].deltaVertices[1], {0, 0.5f, 0}, "delta", 1);
    ExpectNear(shape.frames[0].deltaNormals[1], {0, 0.1f, 0}, "delta normal", 1);
    ExpectNear(shape.frames[1].deltaVertices[4], Vector3::Zero(), "delta", 4);
}

TEST(MeshCombine, ShapesOfOneNameInSeveralMeshesBecomeOneShapePlacedByEachMatrix) {
    const auto a = Triangle(1.0f, true);
    const auto b = Triangle(1.0f, true);
    // The turn shows that deltas are transformed too, and the offset of 5 that they are treated as
    // directions: a point would end at (4, 0, 0).
    const Matrix4x4 turned = Matrix4x4::TRS({5, 0, 0}, Quaternion::Euler(0, 0, 90), Vector3::One());
    const Instance instances[] = {{a.get(), Matrix4x4::Identity()}, {b.get(), turned}};
    const auto combined = MeshBakingUtilities::Combine(instances);
    // Both meshes call their shape "Lift", so their deltas are merged by name into one shape
    // rather than listed twice.
    ASSERT_EQ(combined->BlendShapeCount(), 1);
    // (0, 1, 0) turned a quarter about z points along -x; the translation does not move a delta.
    ExpectNear(combined->BlendShapes()[0].frames[1].deltaVertices[4], {-1, 0, 0}, "delta", 4);
    ExpectNear(combined->BlendShapes()[0].frames[1].deltaVertices[1], {0, 1, 0}, "delta", 1);
}

TEST(MeshCombine, NothingToCombineGivesAnEmptyMesh) {
    // A list with nothing usable still gives a mesh object whose counts can be read; Duplicate, in
    // contrast, returns null for null.
    const Instance none[] = {{nullptr, Matrix4x4::Identity()}};
    const auto combined = MeshBakingUtilities::Combine(none);
    ASSERT_TRUE(combined);
    EXPECT_EQ(combined->VertexCount(), 0);
    EXPECT_TRUE(combined->Triangles().empty());
}

TEST(MeshDuplicate, KeepsEveryChannelSkinningAndShape) {
    EXPECT_EQ(MeshBakingUtilities::Duplicate(nullptr), nullptr);
    const auto source = Triangle(0.5f, true);
    // The second submesh draws the same vertices the other way round, so a copy that merged or
    // dropped submeshes would be noticed.
    source->SetTriangles({2, 1, 0}, 1);
    const auto copy = MeshBakingUtilities::Duplicate(source.get());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), source.get());
    EXPECT_EQ(copy->Vertices(), source->Vertices());
    EXPECT_EQ(copy->Normals(), source->Normals());
    EXPECT_EQ(copy->Tangents(), source->Tangents());
    EXPECT_EQ(copy->Uv(), source->Uv());
    EXPECT_EQ(copy->Uv2(), source->Uv2());
    EXPECT_EQ(copy->Colors(), source->Colors());
    EXPECT_EQ(copy->SubMeshCount(), 2);
    EXPECT_EQ(copy->GetTriangles(1), source->GetTriangles(1));
    EXPECT_EQ(copy->BoneWeights(), source->BoneWeights());
    EXPECT_EQ(copy->Bindposes().size(), 2u);
    ASSERT_EQ(copy->BlendShapeCount(), 1);
    EXPECT_EQ(copy->BlendShapes()[0].frames.size(), 2u);
    EXPECT_EQ(copy->BlendShapes()[0].frames[1].deltaVertices, source->BlendShapes()[0].frames[1].deltaVertices);
    // A copy, not a view: changing it leaves the source alone.
    copy->SetVertices({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}});
    EXPECT_EQ(source->Vertices()[0], Vector3(0, 0, 0));
}

TEST(MeshBoneIndexes, EachIndexRenamedThroughTheMap) {
    engine::BoneWeight w;
    w.weight0 = 0.5f, w.weight1 = 0.3f, w.weight2 = 0.2f;
    w.boneIndex0 = 0, w.boneIndex1 = 2, w.boneIndex2 = 1, w.boneIndex3 = 0;
    const std::map<std::string, int> map = {{"Hips", 7}, {"Spine", 3}, {"Head", 11}};
    // An index goes through two tables: its place in names gives a bone name, and the map gives
    // that bone's new index. Index 2 is "Hips" and becomes 7, index 1 is "Head" and becomes 11.
    // The fourth index is renamed as well although its weight was not set, so each of the four
    // must be valid.
    const std::string names[] = {"Spine", "Head", "Hips"};
    const engine::BoneWeight r = MeshBakingUtilities::RecalculateBoneIndexes(w, map, names);
    EXPECT_EQ(r.boneIndex0, 3);
    EXPECT_EQ(r.boneIndex1, 7);
    EXPECT_EQ(r.boneIndex2, 11);
    EXPECT_EQ(r.boneIndex3, 3);
    EXPECT_EQ(r.weight0, 0.5f);
    EXPECT_EQ(r.weight2, 0.2f);
    // Three names make 3 the first index out of range, and it throws even in a slot that was given
    // no weight.
    w.boneIndex3 = 3;
    EXPECT_THROW(MeshBakingUtilities::RecalculateBoneIndexes(w, map, names), std::out_of_range);
    const std::string unknown[] = {"Spine", "Head", "Tail"};
    // The fourth index goes back to a valid value so that the throw can only come from "Tail", a
    // name the map lacks.
    w.boneIndex3 = 0;
    EXPECT_THROW(MeshBakingUtilities::RecalculateBoneIndexes(w, map, unknown), std::out_of_range);
}

// Two lit boxes placed by their objects, then the one combined mesh at the origin: the same picture.
TEST(MeshCombine, TheCombinedMeshDrawsWhatItsPartsDrew) {
    using namespace rendertest;
    QV_REQUIRE_GL();
    engine::Scene scene;
    RenderSettings::SetAmbientLight({0.25f, 0.25f, 0.3f, 1.0f});
    const auto box = MakeBox({1.0f, 0.6f, 0.8f});
    const auto checker = MakeChecker();
    Material material{"Quorvane/QuorvaneMobile-Character-CG"};
    material.SetMainTexture(checker.get());
    Object* cam = scene.CreateObject("Camera");
    cam->GetTransform().SetPosition({0, 1.5f, -5});
    cam->GetTransform().LookAt(Vector3(0, 0.4f, 0));
    Camera* camera = cam->AddComponent<Camera>();
    camera->SetFieldOfView(45);
    camera->SetBackgroundColor({0.1f, 0.1f, 0.2f, 1});
    scene.CreateObject("Sun")->AddComponent<Light>()->GetTransform().SetEulerAngles({40, -20, 0});

    std::vector<Instance> instances;
    std::vector<Object*> parts;
    const Vector3 places[] = {{-0.9f, 0.3f, 0}, {0.8f, 0.5f, 0.4f}};
    const Vector3 turns[] = {{0, 25, 0}, {10, -40, 15}};
    for (int i = 0; i < 2; ++i) {
        Object* part = scene.CreateObject("Part");
        part->GetTransform().SetPosition(places[i]);
        part->GetTransform().SetEulerAngles(turns[i]);
        part->GetTransform().SetLocalScale(Vector3::One() * (i ? 1.2f : 0.9f));
        part->AddComponent<MeshFilter>()->SetSharedMesh(box.get());
        part->AddComponent<MeshRenderer>()->SetSharedMaterial(&material);
        parts.push_back(part);
        // The matrix must be read after place, turn and scale are set, as Combine works from it
        // and not from the object.
        instances.push_back({box.get(), part->GetTransform().LocalToWorldMatrix()});
    }
    const auto separate = RenderToTexture(*camera, 96, 64);

    const auto combined = MeshBakingUtilities::Combine(instances);
    // Left active, the parts would be drawn together with the combined mesh and could hide a
    // mistake in it.
    for (Object* part : parts) part->SetActive(false);
    // The new object stays at the origin because the part matrices are already worked into the
    // vertices; placing it would move them a second time.
    Object* whole = scene.CreateObject("Whole");
    whole->AddComponent<MeshFilter>()->SetSharedMesh(combined.get());
    whole->AddComponent<MeshRenderer>()->SetSharedMaterial(&material);
    const auto together = RenderToTexture(*camera, 96, 64);

    int lit = 0, differing = 0;
    const auto a = separate->GetPixels32(), b = together->GetPixels32();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The background of (0.1, 0.1, 0.2) is expected as 25 red and 51 blue, so a pixel that
        // differs in either counts as covered.
        if (a[i].r != 25 || a[i].b != 51) ++lit;
        const int d = std::max({std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)});
        if (d > 3) ++differing;
    }
    // Two empty pictures would also match, so more than 600 of the 6144 pixels must be covered. A
    // channel may be off by up to 3 of 255, and up to 4 pixels by more than that.
    EXPECT_GT(lit, 600) << "the boxes cover part of the picture";
    EXPECT_LE(differing, 4) << "pixels that differ between the parts and the combined mesh";
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// A mesh the reader would refuse is not written at all; one at the limit is.
TEST(MeshBaking, MeshesAboveTheReadersLimitAreNotWritten) {
    // 64000 is the last count accepted. 70000 is a case of its own: the record has two bytes for
    // the count, where it would wrap to 4464, a number the reader's limit lets through.
    for (const std::size_t vertices : {std::size_t{64000}, std::size_t{64001}, std::size_t{70000}}) {
        engine::Mesh mesh("Large");
        mesh.SetVertices(std::vector<engine::Vector3>(vertices, engine::Vector3::Zero()));
        const auto bytes = MeshBakingUtilities::WriteMesh(&mesh, true, false);
        if (vertices <= 64000) {
            ASSERT_FALSE(bytes.empty());
            EXPECT_TRUE(MeshBakingUtilities::ReadMesh(bytes, false)) << vertices;
        } else {
            EXPECT_TRUE(bytes.empty()) << vertices;
        }
    }
}

} // namespace
} // namespace qv
