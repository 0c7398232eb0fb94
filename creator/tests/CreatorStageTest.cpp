// The creator's stage: the camera per category and the zoom slider, the camera move, the key
// light and the backdrop (its shader per mode, its colour and its mesh).
#include "CreatorStageFixture.h"

#include "creator/CharacterCreatorPreview.h"
#include "creator/CreateBackgroundMesh.h"
#include "creator/FCurve.h"
#include "creator/RGBAColor.h"

#include "engine/Light.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Renderer.h"
#include "engine/Shader.h"
#include "engine/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qv {
namespace {

using creatortest::PreviewScene;

// The tolerance is absolute and applies to each axis by itself, so a failure names the axis that
// is off.
void ExpectNear(const engine::Vector3& got, const engine::Vector3& want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Angles compared as rotations, so 360 and 0 agree.
void ExpectAngles(const engine::Quaternion& got, const engine::Vector3& want) {
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product. The dot is the cosine of half the angle between the two, so 1e-5 below 1 still lets
    // about half a degree through.
    const engine::Quaternion expected = engine::Quaternion::Euler(want);
    const float dot = std::fabs(got.x * expected.x + got.y * expected.y + got.z * expected.z + got.w * expected.w);
    EXPECT_NEAR(dot, 1.0f, 1e-5f) << "angles " << got.EulerAngles().x << ", " << got.EulerAngles().y << ", "
                                  << got.EulerAngles().z;
}

// Only the constructor has run here: it alone poses the camera, sets the lens and creates the
// light and the ground, and both objects stay inactive until Show.
TEST(CreatorStage, BuiltOnThePreviewCameraAndHidden) {
    PreviewScene s;
    CharacterCreatorPreview stage(*s.preview, BackgroundShader::OverlayShader);
    ExpectNear(s.cameraObject->GetTransform().Position(), {0.0f, 1.55f, 0.7f});
    ExpectAngles(s.cameraObject->GetTransform().Rotation(), {0.0f, 180.0f, 0.0f});
    EXPECT_FLOAT_EQ(s.camera->FieldOfView(), 50.0f);
    EXPECT_FLOAT_EQ(s.camera->NearClipPlane(), 0.05f);
    EXPECT_EQ(s.camera->BackgroundColor(), engine::Color(0.109f, 0.098f, 0.109f, 1.0f));

    engine::Object* light = stage.KeyLight();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->Name(), "Key Light");
    ExpectAngles(light->GetTransform().Rotation(), {30.0f, 130.0f, 270.0f});
    auto* key = light->GetComponent<engine::Light>();
    // The ASSERT form leaves the test at once, so a missing component does not lead to a null
    // dereference in the checks below.
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->Type(), engine::LightType::Directional);
    EXPECT_FLOAT_EQ(key->Intensity(), 1.0f);
    EXPECT_EQ(key->GetColor(), engine::Color(1.0f, 0.95f, 1.0f, 1.0f));

    engine::Object* ground = stage.Ground();
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->Name(), "Ground Plane");
    ExpectAngles(ground->GetTransform().Rotation(), {0.0f, 180.0f, 0.0f});
    ExpectNear(ground->GetTransform().Position(), {0.0f, 0.0f, 1.0f});
    auto* renderer = ground->GetComponent<engine::MeshRenderer>();
    auto* filter = ground->GetComponent<engine::MeshFilter>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(renderer->SharedMaterial(), stage.BackgroundMaterial());
    ASSERT_NE(filter->SharedMesh(), nullptr);
    // 15 rows of two vertices, the size worked out in BackdropMeshRowsAndTriangles.
    EXPECT_EQ(filter->SharedMesh()->VertexCount(), 30);

    EXPECT_EQ(stage.GetBackgroundColor(), RGBAColor(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(ground->ActiveSelf());
    EXPECT_FALSE(light->ActiveSelf());
    // The camera already stands where "Head" would put it, yet no view counts as active until one
    // is asked for by name.
    EXPECT_FALSE(stage.ActiveCharacterCamera().has_value());
}

TEST(CreatorStage, BackdropShaderAndTexturePerMode) {
    struct Case {
        BackgroundShader mode;
        const char* shader;
        bool textured;
    };
    const Case cases[] = {
        {BackgroundShader::OverlayShader, "Quorvane/QuorvaneMobile-SimpleTexture-CG", true},
        {BackgroundShader::ScreenShader, "Quorvane/QuorvaneMobile-GlintSimpleTexture-CG", true},
        {BackgroundShader::SolidShader, "Quorvane/QuorvaneMobile-SimpleColor-CG", false},
    };
    // One camera serves the three stages in turn; each stage goes out of scope before the next is
    // built on it.
    PreviewScene s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shader);
        CharacterCreatorPreview stage(*s.preview, c.mode);
        ASSERT_NE(stage.BackgroundMaterial(), nullptr);
        ASSERT_NE(stage.BackgroundMaterial()->GetShader(), nullptr);
        EXPECT_EQ(stage.BackgroundMaterial()->GetShader(), engine::Shader::Find(c.shader));
        // Compares two booleans, so the solid mode fails if it has a texture just as the other two
        // fail without one.
        EXPECT_EQ(stage.BackgroundMaterial()->GetTexture("_MainTex") != nullptr, c.textured);
        EXPECT_EQ(stage.GetBackgroundColor(), RGBAColor(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_TRUE(stage.SetBackgroundColor(RGBAColor(0.25f, 0.5f, 2.0f, 0.75f)));
        // The page's values go through unchanged, even outside 0 to 1.
        EXPECT_EQ(stage.GetBackgroundColor(), RGBAColor(0.25f, 0.5f, 2.0f, 0.75f));
    }
}

TEST(CreatorStage, ShowHideAndDestroy) {
    PreviewScene s;
    CharacterCreatorPreview stage(*s.preview, BackgroundShader::SolidShader);
    stage.Show();
    EXPECT_TRUE(stage.Ground()->ActiveSelf());
    EXPECT_TRUE(stage.KeyLight()->ActiveSelf());
    // Added after Show, so the stage now has a third object besides the ground and the key light,
    // and Hide has to reach it too.
    stage.AddDirLight();
    ASSERT_NE(stage.DirectionalLight(), nullptr);
    EXPECT_EQ(stage.DirectionalLight()->Name(), "Directional Light");
    auto* dir = stage.DirectionalLight()->GetComponent<engine::Light>();
    EXPECT_FLOAT_EQ(dir->Intensity(), 0.5f);
    ExpectAngles(stage.DirectionalLight()->GetTransform().Rotation(), {170.0f, 0.0f, 0.0f});
    stage.Hide();
    EXPECT_FALSE(stage.Ground()->ActiveSelf());
    EXPECT_FALSE(stage.DirectionalLight()->ActiveSelf());

    // Runs while the stage is hidden. The getters must give null afterwards, and the scene must no
    // longer find either object by name.
    stage.Destroy();
    EXPECT_EQ(stage.Ground(), nullptr);
    EXPECT_EQ(stage.KeyLight(), nullptr);
    EXPECT_EQ(s.scene.Find("Ground Plane", true), nullptr);
    EXPECT_EQ(s.scene.Find("Key Light", true), nullptr);
    // The directional light stays and still follows, the colour and the camera still work.
    stage.Show();
    // Hide had switched this light off, so it can only be active through the Show that followed
    // Destroy.
    EXPECT_TRUE(stage.DirectionalLight()->ActiveSelf());
    EXPECT_TRUE(stage.SetBackgroundColor(RGBAColor(1.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(stage.GetBackgroundColor(), RGBAColor(1.0f, 0.0f, 0.0f, 1.0f));
    stage.UpdateActiveCharacterCamera("Start", true);
    ExpectNear(s.cameraObject->GetTransform().Position(), {0.0f, 1.55f, 2.1f});
}

TEST(CreatorStage, NamedViewsPlaceTheCameraAtOnce) {
    struct View {
        const char* category;
        float z, pitch;
    };
    // Three distances cover the ten names: 0.7 level, 1.2 pitched 8 degrees and 2.1 pitched 16
    // degrees. Height and heading are the same throughout.
    const View views[] = {
        {"Start", 2.1f, 16.0f}, {"Head", 0.7f, 0.0f}, {"Face", 0.7f, 0.0f}, {"Lips", 0.7f, 0.0f},
        {"Hair", 0.7f, 0.0f},   {"Accessories", 0.7f, 0.0f}, {"Facial Hair", 0.7f, 0.0f}, {"Top", 1.2f, 8.0f},
        {"Bottom", 2.1f, 16.0f}, {"Shoes", 2.1f, 16.0f},
    };
    PreviewScene s;
    CharacterCreatorPreview stage(*s.preview, BackgroundShader::OverlayShader);
    // Ties this list to the stage's own table, so a view added there fails here until it is listed
    // with its pose.
    EXPECT_EQ(CharacterCreatorPreview::cameraPositions().size(), std::size(views));
    for (const View& v : views) {
        SCOPED_TRACE(v.category);
        // Spoils the lens before each view, so the 50 and 0.05 below must come from this update
        // and not from the constructor or the previous pass.
        s.camera->SetFieldOfView(70.0f);
        s.camera->SetNearClipPlane(1.0f);
        stage.UpdateActiveCharacterCamera(v.category, true);
        EXPECT_EQ(stage.ActiveCharacterCamera(), std::string(v.category));
        ExpectNear(s.cameraObject->GetTransform().Position(), {0.0f, 1.55f, v.z});
        ExpectAngles(s.cameraObject->GetTransform().Rotation(), {v.pitch, 180.0f, 0.0f});
        EXPECT_FLOAT_EQ(s.camera->FieldOfView(), 50.0f);
        EXPECT_FLOAT_EQ(s.camera->NearClipPlane(), 0.05f);
    }
}

TEST(CreatorStage, UnknownCategoriesChangeNothing) {
    PreviewScene s;
    CharacterCreatorPreview stage(*s.preview, BackgroundShader::OverlayShader);
    // A known view comes first, so there is a name and a pose to keep.
    stage.UpdateActiveCharacterCamera("Top", true);
    // A named view sets the field of view to 50, so a 70 that survives shows the call was dropped
    // before it touched the lens.
    s.camera->SetFieldOfView(70.0f);
    // Names match exactly, with case: "top" and "HEAD" are refused although "Top" and "Head"
    // exist.
    for (const char* category : {"", "top", "Shirt", "facial hair", "HEAD"}) {
        SCOPED_TRACE(category);
        stage.UpdateActiveCharacterCamera(category, true);
        stage.UpdateActiveCharacterCamera(category, false);
        EXPECT_EQ(stage.ActiveCharacterCamera(), std::string("Top"));
        ExpectNear(s.cameraObject->GetTransform().Position(), {0.0f, 1.55f, 1.2f});
        EXPECT_FLOAT_EQ(s.camera->FieldOfView(), 70.0f);
    }
}

TEST(CreatorStage, ZoomSliderInterpolatesAndExtrapolates) {
    struct Case {
        float value;
        engine::Vector3 position;
        float pitch;
    };
    const Case cases[] = {
        {0.0f, {0.0f, 1.55f, 0.7f}, 0.0f},  {0.5f, {0.0f, 1.55f, 1.4f}, 8.0f},
        {1.0f, {0.0f, 1.55f, 2.1f}, 16.0f}, {0.25f, {0.0f, 1.55f, 1.05f}, 4.0f},
        {1.5f, {0.0f, 1.55f, 2.8f}, 24.0f}, {-0.5f, {0.0f, 1.55f, 0.0f}, -8.0f},
    };
    PreviewScene s;
    CharacterCreatorPreview stage(*s.preview, BackgroundShader::OverlayShader);
    stage.UpdateActiveCharacterCamera("Head", true);
    // Differs from the 50 a named view sets, so a slider that reset the lens would show.
    s.camera->SetFieldOfView(40.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        stage.UpdateCameraLocationExternal(c.value, true);
        ExpectNear(s.cameraObject->GetTransform().Position(), c.position);
        ExpectAngles(s.cameraObject->GetTransform().Rotation(), {c.pitch, 180.0f, 0.0f});
        // The slider leaves the view's name and the lens alone.
        EXPECT_EQ(stage.ActiveCharacterCamera(), std::string("Head"));
        EXPECT_FLOAT_EQ(s.camera->FieldOfView(), 40.0f);
    }
}

TEST(CreatorStage, CameraMoveEasesTowardsTheTargetAndEnds) {
    PreviewScene s;
    CharacterCreatorPreview stage(*s.preview, BackgroundShader::OverlayShader);
    engine::Transform& camera = s.cameraObject->GetTransform();
    stage.UpdateActiveCharacterCamera("Start", false);
    // The first step of the move starts from the current pose with fraction 0.
    ExpectNear(camera.Position(), {0.0f, 1.55f, 0.7f});
    float lastZ = camera.Position().z;
    // 1.4 units at 1 unit per second: about 42 frames of 1/30 s; each step moves on.
    for (int frame = 0; frame < 30; ++frame) {
        s.Step();
        // Equality is allowed for a frame without progress; a step backwards is not.
        EXPECT_GE(camera.Position().z, lastZ);
        lastZ = camera.Position().z;
    }
    // The loop covers one second, which at an even pace would bring z from 0.7 to about 1.7; the
    // bound leaves some slack.
    EXPECT_GT(lastZ, 1.5f);
    s.Step(30);
    // The move has ended near the target; there is no final snap.
    EXPECT_NEAR(camera.Position().z, 2.1f, 0.05f);
    // Stillness is measured against the place the camera really reached, since that may differ
    // slightly from 2.1.
    const float settled = camera.Position().z;
    s.Step(5);
    EXPECT_FLOAT_EQ(camera.Position().z, settled);
    EXPECT_NEAR(camera.Rotation().EulerAngles().x, 16.0f, 1.0f);
}

TEST(CreatorStage, SameTargetStartsNoMoveAndANewViewReplacesAMove) {
    PreviewScene s;
    CharacterCreatorPreview stage(*s.preview, BackgroundShader::OverlayShader);
    engine::Transform& camera = s.cameraObject->GetTransform();
    // "Head" to "Face": the same place, so nothing moves and the angles stay as they are.
    camera.SetRotation(engine::Quaternion::Euler(5.0f, 180.0f, 0.0f));
    // The pitch of 5 differs from the view's 0, so this shows that the position alone decides
    // whether a move starts. The view's name changes even when no move does.
    stage.UpdateActiveCharacterCamera("Face", false);
    EXPECT_EQ(stage.ActiveCharacterCamera(), std::string("Face"));
    s.Step(10);
    ExpectNear(camera.Position(), {0.0f, 1.55f, 0.7f});
    ExpectAngles(camera.Rotation(), {5.0f, 180.0f, 0.0f});

    stage.UpdateActiveCharacterCamera("Start", false);
    s.Step(10);
    // Ten frames are a third of a second, about 0.33 units at an even pace, so the camera should
    // be near 1.03 and well inside the two bounds.
    const float midway = camera.Position().z;
    EXPECT_GT(midway, 0.75f);
    EXPECT_LT(midway, 2.0f);
    // Back to the head from where the camera is now: the first move stops.
    stage.UpdateActiveCharacterCamera("Head", false);
    // Long enough for either move to finish, so a first move still running would pull the camera
    // away from 0.7.
    s.Step(80);
    EXPECT_NEAR(camera.Position().z, 0.7f, 0.05f);
    EXPECT_NEAR(camera.Rotation().EulerAngles().x, 0.0f, 1.0f);
}

TEST(CreatorStage, NearlyEqualTargets) {
    PreviewScene s;
    CharacterCreatorPreview stage(*s.preview, BackgroundShader::OverlayShader);
    // The position below is off by 0.0005 in 1.55 and 0.0003 in 0.7, relative differences of about
    // 0.0003 and 0.0004.
    engine::Transform& camera = s.cameraObject->GetTransform();
    // Within a relative 0.001 on every coordinate: no move.
    camera.SetPosition({0.0f, 1.5505f, 0.7003f});
    stage.UpdateActiveCharacterCamera("Head", false);
    s.Step(5);
    // A whole move would shift z by only 0.0003, so the tolerance is tightened to catch even a
    // small part of one.
    ExpectNear(camera.Position(), {0.0f, 1.5505f, 0.7003f}, 1e-6f);
    // Beyond it on one coordinate: the camera moves.
    camera.SetPosition({0.0f, 1.55f, 0.9f});
    // "Head" is already the active view, and asking again still starts a move, because the target
    // is compared with where the camera is and not with the last name.
    stage.UpdateActiveCharacterCamera("Head", false);
    s.Step(10);
    EXPECT_LT(camera.Position().z, 0.85f);
}

TEST(CreatorStage, BackdropMeshRowsAndTriangles) {
    // The stage's size: 15 rows, not 16, because the single-precision sum reaches 8 exactly.
    const CreateBackgroundMesh mesh(8.0f, 8.0f, -4.0f, 0.0f, 15);
    // No curve was passed in, so the mesh must have found one by itself; the shape checks below
    // depend on it.
    ASSERT_TRUE(mesh.HasCurve());
    EXPECT_EQ(mesh.Verts.size(), 30u);
    EXPECT_EQ(mesh.UVs.size(), 30u);
    // 15 rows leave 14 quads between them, with six indices each.
    EXPECT_EQ(mesh.Tris.size(), 84u);
    EXPECT_FLOAT_EQ(mesh.UVs.front().y, 0.0f);
    // The second texture coordinate is the row over the number of divisions, so the last row, 14,
    // stops short of 1.
    EXPECT_FLOAT_EQ(mesh.UVs.back().y, 14.0f / 15.0f);
    EXPECT_FLOAT_EQ(mesh.Verts[0].x, -4.0f);
    EXPECT_FLOAT_EQ(mesh.Verts[1].x, 4.0f);
    EXPECT_FLOAT_EQ(mesh.UVs[0].x, 0.0f);
    EXPECT_FLOAT_EQ(mesh.UVs[1].x, 1.0f);
    // The first quad, then the second one two vertices on.
    const std::vector<std::uint32_t> first = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3};
    EXPECT_EQ(std::vector<std::uint32_t>(mesh.Tris.begin(), mesh.Tris.begin() + 12), first);
    // The last quad starts at vertex 13 * 2 = 26 and ends on its right-hand neighbour, 27.
    EXPECT_EQ(mesh.Tris.back(), 27u);
    // Each row rises by the curve's share of the step and runs forward by the rest.
    const float step = 8.0f / 15.0f;
    // Starts at 1 because each row is compared with the one before; row * 2 is its left vertex.
    for (std::size_t row = 1; row < 15; ++row) {
        const engine::Vector3 d = mesh.Verts[row * 2] - mesh.Verts[row * 2 - 2];
        EXPECT_NEAR(d.y + d.z, step, 1e-4f) << row;
        // With the sum fixed at one step, neither part being negative means the backdrop does not
        // dip or turn back. The small margin is for rounding.
        EXPECT_GE(d.y, -1e-5f);
        EXPECT_GE(d.z, -1e-5f);
    }
    // Flat at the front, a wall at the back.
    EXPECT_NEAR(mesh.Verts[2].y, 0.0f, 1e-5f);
    // From row 13 to row 14 the whole step goes into height, so the curve's share has reached 1
    // there.
    const engine::Vector3 last = mesh.Verts[28] - mesh.Verts[26];
    EXPECT_NEAR(last.z, 0.0f, 1e-4f);
    EXPECT_NEAR(last.y, step, 1e-4f);

    const auto built = mesh.GetMesh();
    EXPECT_EQ(built->VertexCount(), 30);
    EXPECT_EQ(built->Triangles().size(), 84u);
    EXPECT_TRUE(built->Normals().empty());
}

TEST(CreatorStage, BackdropMeshOfAGivenCurve) {
    struct Case {
        float length;
        int divisions;
        std::size_t rows;
    };
    // Rows: every s below the length of the single-precision sum.
    const Case cases[] = {{8.0f, 15, 15}, {1.0f, 1, 1}, {1.0f, 4, 4}, {3.0f, 3, 3}, {1.0f, 10, 10}, {2.0f, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " / " + std::to_string(c.divisions));
        // The count hangs on float rounding, so the sum is repeated in float. Ten steps of 0.1
        // reach 1.0000001 and give 10 rows; in double they stop just below 1 and would give an
        // eleventh.
        float s = 0.0f;
        std::size_t rows = 0;
        while (s < c.length) ++rows, s += c.length / static_cast<float>(c.divisions);
        const CreateBackgroundMesh mesh(2.0f, c.length, 0.0f, 1.0f, c.divisions, engine::AnimationCurve::Constant(0, 1, 0));
        EXPECT_EQ(mesh.Verts.size(), rows * 2);
        // A single row, as with length 1 and one division, has no quad and so no indices. The
        // count is at least 1 because the sum starts at 0, so the subtraction cannot wrap.
        EXPECT_EQ(mesh.Tris.size(), (rows - 1) * 6);
        // A flat curve: the floor only, from the z offset on.
        EXPECT_FLOAT_EQ(mesh.Verts.front().z, 1.0f);
        // A curve that is 0 throughout gives no row any share of height.
        for (const engine::Vector3& v : mesh.Verts) EXPECT_FLOAT_EQ(v.y, 0.0f);
    }
    // Zero divisions leave no step to compute, a zero length leaves no row to place, and 100000
    // divisions go past an upper limit.
    EXPECT_THROW(CreateBackgroundMesh(8, 8, -4, 0, 0, engine::AnimationCurve()), std::invalid_argument);
    EXPECT_THROW(CreateBackgroundMesh(8, 0, -4, 0, 15, engine::AnimationCurve()), std::invalid_argument);
    EXPECT_THROW(CreateBackgroundMesh(8, 8, -4, 0, 100000, engine::AnimationCurve()), std::invalid_argument);
}

TEST(CreatorStage, CurveResourceAndMalformedCurves) {
    const auto shipped = FCurve::LoadCurveResource(CreateBackgroundMesh::CURVE_RESOURCE);
    ASSERT_TRUE(shipped.has_value());
    EXPECT_FLOAT_EQ(shipped->Evaluate(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(shipped->Evaluate(1.0f), 1.0f);
    // The mesh uses the curve's value as the share of a step that goes upwards, so a value outside
    // 0 to 1 would make a row sink or run backwards.
    for (float t = 0.0f; t <= 1.0f; t += 0.05f) {
        EXPECT_GE(shipped->Evaluate(t), -1e-5f);
        EXPECT_LE(shipped->Evaluate(t), 1.0f + 1e-5f);
    }
    // A missing resource comes back as an empty optional, not as an exception.
    EXPECT_FALSE(FCurve::LoadCurveResource("CharacterCreator/NoSuchCurve").has_value());
    const char* bad[] = {
        R"(null)", R"([])", R"({})", R"({"keys": []})", R"({"keys": [[0]]})", R"({"keys": [["a", 1]]})",
        R"({"keys": [[0, 1, 2, 3, 4]]})", R"({"keys": 3})", R"({"keys": [{"time": 0}]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // The texts are valid JSON of the wrong shape, so parsing succeeds and the refusal comes
        // from CurveFromJson.
        EXPECT_FALSE(FCurve::CurveFromJson(engine::Json::parse(text)).has_value());
    }
    engine::Json many = {{"keys", engine::Json::array()}};
    // The loop includes MAX_KEYS itself, so the array holds one key more than the limit.
    for (std::size_t i = 0; i <= FCurve::MAX_KEYS; ++i) many["keys"].push_back({static_cast<float>(i), 0.0f});
    EXPECT_FALSE(FCurve::CurveFromJson(many).has_value());
    // A key may have two numbers or four, and both forms may stand in one curve; one number or
    // five are refused above.
    const auto two = FCurve::CurveFromJson(engine::Json::parse(R"({"keys": [[0, 0], [1, 1, 0, 0]]})"));
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(two->Length(), 2u);
}

TEST(CreatorStage, ColoursFromJsonAndNormalised) {
    EXPECT_EQ(RGBAColor(engine::Json::parse(R"({"R": 0.5, "G": 1, "B": 0.25, "A": 1})")), RGBAColor(0.5f, 1.0f, 0.25f, 1.0f));
    // Lower-case keys are the templates', not this type's; missing keys read 0.
    EXPECT_EQ(RGBAColor(engine::Json::parse(R"({"r": 0.5, "G": 1})")), RGBAColor(0.0f, 1.0f, 0.0f, 0.0f));
    // JSON that is not an object gives the default colour and does not throw.
    EXPECT_EQ(RGBAColor(engine::Json::parse(R"("red")")), RGBAColor());
    // Each channel is divided by 255, alpha included: 51 becomes 0.2.
    EXPECT_EQ(RGBAColor::NormalizeFrom(RGBAColor(255.0f, 51.0f, 0.0f, 255.0f)), RGBAColor(1.0f, 0.2f, 0.0f, 1.0f));
}

} // namespace
} // namespace qv
