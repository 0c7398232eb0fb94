// Mesh data and CPU skinning: two bones, blend shapes, BakeMesh.
#include "RenderTestUtil.h"

#include "engine/Log.h"

namespace {

using namespace engine;
using namespace rendertest;

void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Three vertices up the y axis: on bone 0, half and half, on bone 1 (at y = 1).
struct TwoBones {
    Scene scene;
    Mesh mesh{"Two bones"};
    // Initialisers run in the order of declaration: the holder needs the scene above it, and the
    // renderer needs the holder.
    Object* holder = scene.CreateObject("Holder");
    SkinnedMeshRenderer* renderer = holder->AddComponent<SkinnedMeshRenderer>();
    Transform* bone0 = nullptr;
    Transform* bone1 = nullptr;

    explicit TwoBones(Vector3 at = Vector3::Zero()) {
        // Placed before the bones are bound, so the rest pose is taken with the holder already at
        // this position.
        holder->GetTransform().SetPosition(at);
        mesh.SetVertices({{0, 0.5f, 0}, {0, 1.5f, 0}, {0, 2, 0}});
        mesh.SetNormals({{1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
        // A w of -1 rather than 1 makes it visible if skinning resets or turns the sign.
        mesh.SetTangents({{0, 1, 0, -1}, {0, 1, 0, -1}, {0, 1, 0, -1}});
        BoneWeight only0, half, only1;
        // Relies on the other weights and indices starting at 0, so weight0 alone means all on
        // bone 0.
        only0.weight0 = 1;
        half.weight0 = 0.5f, half.weight1 = 0.5f, half.boneIndex1 = 1;
        only1.weight0 = 1, only1.boneIndex0 = 1;
        mesh.SetBoneWeights({only0, half, only1});
        mesh.SetTriangles({0, 1, 2}, 0);
        auto bones = BindTwoBones(scene, *holder, mesh, *renderer);
        bone0 = bones.first;
        bone1 = bones.second;
    }
};

TEST(RenderSkinning, RestPoseGivesTheMeshBack) {
    // Away from the origin, so that a renderer position wrongly left in the baked vertices would
    // show.
    TwoBones t({3, -1, 2});
    Mesh baked;
    t.renderer->BakeMesh(baked);
    ASSERT_EQ(baked.VertexCount(), 3);
    for (int i = 0; i < 3; ++i) ExpectNear(baked.Vertices()[static_cast<std::size_t>(i)], t.mesh.Vertices()[static_cast<std::size_t>(i)], "rest");
}

TEST(RenderSkinning, TwoBonesBlendLinearly) {
    // Bone 1 turned 90 degrees about z: its +y becomes -x.
    struct Case {
        Vector3 rendererAt;
        Vector3 bone0Turn;
    };
    // The second case moves the renderer and expects the same numbers, because BakeMesh gives
    // vertices in the renderer's own space.
    for (Case c : {Case{{0, 0, 0}, {0, 0, 0}}, Case{{5, 1, -2}, {0, 0, 0}}}) {
        TwoBones t(c.rendererAt);
        t.bone1->SetLocalEulerAngles({0, 0, 90});
        Mesh baked;
        t.renderer->BakeMesh(baked);
        const auto& v = baked.Vertices();
        ExpectNear(v[0], {0, 0.5f, 0}, "bone 0 only");
        // Half of (0, 1.5) unmoved, half of bone 1's (0, 0.5) turned to (-0.5, 0) above (0, 1).
        ExpectNear(v[1], {-0.25f, 1.25f, 0}, "half and half");
        // The tip at (0, 2) is one above bone 1; turned, that one points to -x, which gives (-1,
        // 1).
        ExpectNear(v[2], {-1, 1, 0}, "bone 1 only");
        ExpectNear(baked.Normals()[2], {0, 1, 0}, "normal turned with bone 1");
        ExpectNear(baked.Normals()[0], {1, 0, 0}, "normal on bone 0");
        EXPECT_NEAR(baked.Tangents()[2].x, -1.0f, 1e-4f);
        EXPECT_EQ(baked.Tangents()[2].w, -1.0f) << "the tangent's sign is kept";
        // The pose is already in the baked vertices. Weights left on the mesh would allow it to be
        // applied a second time.
        EXPECT_TRUE(baked.BoneWeights().empty());
        // The lowest x comes from the tip at -1 and the lowest y from the first vertex at 0.5, so
        // bounds kept from the rest pose would fail.
        ExpectNear(baked.GetBounds().Min(), {-1, 0.5f, 0}, "bounds of the pose");
    }
}

TEST(RenderSkinning, MovingTheRootMovesEverythingInWorldButNotInLocalSpace) {
    TwoBones t;
    // Bone 1 is a child of bone 0 and rises with it, so the tip goes from 2 to 5 although its own
    // bone was not touched.
    t.bone0->SetLocalPosition({0, 3, 0});
    Mesh baked;
    t.renderer->BakeMesh(baked);
    ExpectNear(baked.Vertices()[0], {0, 3.5f, 0}, "moved with bone 0");
    ExpectNear(baked.Vertices()[2], {0, 5, 0}, "bone 1 follows its parent");
    // The drawn mesh is the baked one placed by the renderer's transform.
    t.holder->GetTransform().SetPosition({10, 0, 0});
    const Mesh* drawn = t.renderer->MeshForDrawing();
    // Skinning leaves the holder's move out of the vertices and the drawing matrix adds it once.
    // Having it in both places would put the vertex at x 20.
    ExpectNear(t.renderer->MatrixForDrawing().MultiplyPoint3x4(drawn->Vertices()[0]), {10, 3.5f, 0}, "world");
    ExpectNear(drawn->Vertices()[0], {0, 3.5f, 0}, "local");
}

TEST(RenderSkinning, BlendShapesApplyBeforeTheBones) {
    TwoBones t;
    // One offset for each vertex, zeros included; a list of another length is refused.
    std::vector<Vector3> push(3, Vector3::Zero());
    push[2] = {0, 1, 0};  // the tip grows by one along bone 1's axis
    ASSERT_TRUE(t.mesh.AddBlendShapeFrame("Grow", 100, push));
    // Half of the full frame weight of 100 adds half the offset: the tip moves from 2 to 2.5.
    t.renderer->SetBlendShapeWeight(0, 50);
    t.bone1->SetLocalEulerAngles({0, 0, 90});
    Mesh baked;
    t.renderer->BakeMesh(baked);
    // Tip at (0, 2.5) in the mesh: 1.5 above bone 1, turned to -x.
    ExpectNear(baked.Vertices()[2], {-1.5f, 1, 0}, "shape then bone");
    EXPECT_EQ(t.renderer->GetBlendShapeWeight(0), 50);
    // An index without a shape reads as weight 0.
    EXPECT_EQ(t.renderer->GetBlendShapeWeight(7), 0);
}

TEST(RenderSkinning, BlendShapeFramesInterpolateByWeight) {
    Mesh m;
    m.SetVertices({{0, 0, 0}});
    ASSERT_TRUE(m.AddBlendShapeFrame("Smile", 50, {{2, 0, 0}}, {{0, 1, 0}}));
    ASSERT_TRUE(m.AddBlendShapeFrame("Smile", 100, {{2, 4, 0}}, {{0, 1, 0}}));
    {
        LogCapture log;
        // Frames of a shape must come in rising weight, and 80 lies below the 100 already there.
        EXPECT_FALSE(m.AddBlendShapeFrame("Smile", 80, {{0, 0, 0}}));  // not increasing
        EXPECT_FALSE(m.AddBlendShapeFrame("Other", 100, {}));         // wrong size
    }
    // Still one shape with two frames: the refused calls must add neither a frame to "Smile" nor
    // an empty shape "Other".
    EXPECT_EQ(m.BlendShapeCount(), 1);
    EXPECT_EQ(m.GetBlendShapeIndex("Smile"), 0);
    EXPECT_EQ(m.GetBlendShapeFrameCount(0), 2);
    EXPECT_EQ(m.GetBlendShapeFrameWeight(0, 1), 100);
    struct Case {
        float weight;
        Vector3 expected;
    };
    // Below the first frame the offset grows from zero: 25 is half of 50 and gives (1, 0, 0).
    // Between frames the two are mixed: 75 is halfway from 50 to 100, so (2, 0, 0) and (2, 4, 0)
    // give (2, 2, 0).
    for (Case c : {Case{0, {0, 0, 0}}, Case{25, {1, 0, 0}}, Case{50, {2, 0, 0}}, Case{75, {2, 2, 0}},
                   Case{100, {2, 4, 0}}}) {
        Mesh out;
        // The bone list is empty, so the result shows the blend shapes alone.
        SkinMesh(m, {c.weight}, {}, out);
        ExpectNear(out.Vertices()[0], c.expected, "frame mix");
    }
}

TEST(RenderSkinning, UnweightedAndUnboundVerticesStayPut) {
    Scene scene;
    Mesh m;
    m.SetVertices({{1, 2, 3}, {4, 5, 6}});
    BoneWeight none, toMissing;
    // Full weight on bone 1, whose entry in the list set below is null.
    toMissing.weight0 = 1, toMissing.boneIndex0 = 1;
    m.SetBoneWeights({none, toMissing});
    m.SetBindposes({Matrix4x4::Identity(), Matrix4x4::Identity()});
    Object* o = scene.CreateObject("Holder");
    Object* bone = scene.CreateObject("Bone");
    // Bone 0 is moved far away, so a vertex that wrongly fell back to index 0 would jump by 10.
    bone->GetTransform().SetPosition({0, 10, 0});
    auto* r = o->AddComponent<SkinnedMeshRenderer>();
    r->SetSharedMesh(&m);
    r->SetBones({&bone->GetTransform(), nullptr});
    Mesh baked;
    r->BakeMesh(baked);
    ExpectNear(baked.Vertices()[0], {1, 2, 3}, "no weights");
    ExpectNear(baked.Vertices()[1], {4, 5, 6}, "null bone");
}

TEST(RenderMesh, SubMeshesBoundsAndNormals) {
    auto box = MakeBox({2, 4, 6});
    // Extents are half the size.
    ExpectNear(box->GetBounds().extents, {1, 2, 3}, "bounds");
    std::vector<Vector3> given = box->Normals();
    box->RecalculateNormals();
    for (std::size_t i = 0; i < given.size(); ++i) ExpectNear(box->Normals()[i], given[i], "clockwise faces face out");

    Mesh m;
    m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    EXPECT_TRUE(m.SetTriangles({0, 1, 2}, 0));
    // Skips sub-mesh 1, which must come into being empty so that the numbering holds.
    EXPECT_TRUE(m.SetTriangles({0, 2, 3}, 2));
    EXPECT_EQ(m.SubMeshCount(), 3);
    EXPECT_TRUE(m.GetTriangles(1).empty());
    // The sub-meshes joined in order, with the empty one adding nothing.
    EXPECT_EQ(m.Triangles(), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    LogCapture log;
    std::uint64_t version = m.Version();
    // Index 9 is beyond the four vertices. The whole call must be refused, leaving the old
    // triangles and the version as they were, so that nothing takes the mesh for changed.
    EXPECT_FALSE(m.SetTriangles({0, 1, 9}, 0));
    EXPECT_EQ(m.Version(), version);
    EXPECT_EQ(m.GetTriangles(0), (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(RenderSkinning, SkinnedStripIsDrawnBent) {
    QV_REQUIRE_GL();
    // The strip seen from the front by an orthographic camera: bent 90 degrees, its tip points left.
    Scene scene;
    auto strip = MakeTwoBoneStrip(0.2f);
    Material green("Quorvane/QuorvaneMobile-SimpleColor-CG");
    green.SetMainColor(Color::Green());
    Object* holder = scene.CreateObject("Strip");
    auto* r = holder->AddComponent<SkinnedMeshRenderer>();
    r->SetSharedMaterial(&green);
    Transform* bone1 = BindTwoBones(scene, *holder, *strip, *r).second;
    Object* cam = scene.CreateObject("Camera");
    cam->GetTransform().SetPosition({0, 1, -5});
    auto* camera = cam->AddComponent<Camera>();
    camera->SetOrthographic(true);
    // Half the visible height: with the camera at y 1 the picture shows y from -0.5 to 2.5, at 20
    // pixels per unit.
    camera->SetOrthographicSize(1.5f);
    // Must match the 60 by 60 pictures below, because WorldToScreenPoint gives pixels of this
    // size.
    camera->SetTargetSize(60, 60);
    auto isGreen = [&](const Texture2D& t, Vector3 world) {
        Vector3 s = camera->WorldToScreenPoint(world);
        // An exact comparison, so a tested point should lie well inside the strip or well outside
        // it, not on its edge.
        return t.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y)) == Color::Green();
    };
    auto straight = RenderToTexture(*camera, 60, 60);
    EXPECT_TRUE(isGreen(*straight, {0, 1.9f, 0}));
    EXPECT_FALSE(isGreen(*straight, {-0.9f, 1.0f, 0}));
    bone1->SetLocalEulerAngles({0, 0, 90});
    auto bent = RenderToTexture(*camera, 60, 60);
    EXPECT_FALSE(isGreen(*bent, {0, 1.9f, 0}));
    EXPECT_TRUE(isGreen(*bent, {-0.9f, 1.0f, 0}));
    // This point is on the part held by bone 0 and stays where it was when the upper half bends.
    EXPECT_TRUE(isGreen(*bent, {0, 0.4f, 0}));
}

} // namespace
