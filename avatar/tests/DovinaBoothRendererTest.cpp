// The booth renderer's helpers: metadata overrides, the frustum test and the best-fit field of
// view, checked against the fit worked out from the geometry; and an operation whose content
// comes from an address.
#include "avatar/periphery/DovinaBoothRenderer.h"
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "avatarclient/requests/DovinaRoutineRunner.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/Mathf.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace qv {
namespace {

using engine::Vector3;

TEST(DovinaBoothRendererTest, OverrideMetadatasComeFromAJsonArrayOnly) {
    // Empty text, an object and an empty array all give an empty list, so callers get no error to
    // handle.
    EXPECT_TRUE(DovinaBoothRenderer::LoadOverrideMetadatas("").empty());
    EXPECT_TRUE(DovinaBoothRenderer::LoadOverrideMetadatas("{}").empty());
    EXPECT_TRUE(DovinaBoothRenderer::LoadOverrideMetadatas("[]").empty());
    const auto two = DovinaBoothRenderer::LoadOverrideMetadatas(R"([{"Name":"first","IsMale":false},{"Name":"second"}])");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0]->Name.value_or(""), "first");
    EXPECT_FALSE(two[0]->IsMale);
    EXPECT_EQ(two[1]->Name.value_or(""), "second");

    // The capture has to exist before the malformed text is loaded, or the message checked below
    // would not be recorded.
    engine::LogCapture log;
    EXPECT_TRUE(DovinaBoothRenderer::LoadOverrideMetadatas("[{\"Name\":").empty()) << "malformed JSON";
    EXPECT_FALSE(log.Texts(engine::LogLevel::Info).empty()) << "the reason is logged";
    // Reading stops at the 5. The entry before it is kept, and the well-formed one after it is not
    // reached.
    const auto partial = DovinaBoothRenderer::LoadOverrideMetadatas(R"([{"Name":"kept"}, 5, {"Name":"never"}])");
    ASSERT_EQ(partial.size(), 1u) << "an element that is no metadata ends the list there";
    EXPECT_EQ(partial[0]->Name.value_or(""), "kept");
}

// Corners 0 to 3 go round the lower face and 4 to 7 round the upper one in the same order, so
// corner i + 4 lies straight above corner i. BoxMesh's triangle list depends on this order.
std::array<Vector3, 8> Box(const Vector3& lo, const Vector3& hi) {
    return {Vector3{lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z},
            {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}};
}

TEST(DovinaBoothRendererTest, FullVisibilityNeedsEveryCornerInsideEveryPlane) {
    // A camera at the origin looking along +z.
    const auto vp = engine::Matrix4x4::Perspective(60.0f, 1.0f, 0.3f, 100.0f);
    // With 60 degrees the view reaches 4 * tan(30°), about 2.31, to each side at z = 4 and about
    // 2.89 at z = 5, so corners at 0.5 are well inside. The -4 and 4 used further down fall
    // outside at both depths.
    EXPECT_TRUE(DovinaBoothRenderer::IsFullyVisible(Box({-0.5f, -0.5f, 4}, {0.5f, 0.5f, 5}), vp));
    EXPECT_FALSE(DovinaBoothRenderer::IsFullyVisible(Box({-0.5f, -0.5f, -1}, {0.5f, 0.5f, 5}), vp)) << "a corner behind the camera";
    EXPECT_FALSE(DovinaBoothRenderer::IsFullyVisible(Box({-0.5f, -0.5f, 4}, {0.5f, 0.5f, 200}), vp)) << "past the far plane";
    EXPECT_FALSE(DovinaBoothRenderer::IsFullyVisible(Box({-0.5f, -0.5f, 0.1f}, {0.5f, 0.5f, 5}), vp)) << "before the near plane";
    EXPECT_FALSE(DovinaBoothRenderer::IsFullyVisible(Box({-4, -0.5f, 4}, {0.5f, 0.5f, 5}), vp)) << "out to the left";
    EXPECT_FALSE(DovinaBoothRenderer::IsFullyVisible(Box({-0.5f, -0.5f, 4}, {0.5f, 4, 5}), vp)) << "out at the top";
}

class BestFitTest : public ::testing::Test {
protected:
    // The renderers are handed a raw pointer, so meshes_ holds a share of each mesh to keep it
    // alive while it is measured. The triangles cover just the lower and upper faces, yet the
    // vertices span the whole box.
    std::shared_ptr<engine::Mesh> BoxMesh(const Vector3& lo, const Vector3& hi) {
        auto mesh = std::make_shared<engine::Mesh>("box");
        const auto c = Box(lo, hi);
        mesh->SetVertices(std::vector<Vector3>(c.begin(), c.end()));
        mesh->SetTriangles({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
        meshes_.push_back(mesh);
        return mesh;
    }
    // The renderer's object is made a child of the given parent, because the fit is asked for by
    // the parent's transform.
    engine::SkinnedMeshRenderer* Skinned(engine::Object* parent, const char* name, std::shared_ptr<engine::Mesh> mesh) {
        auto* r = scene_.CreateObject(name, &parent->GetTransform())->AddComponent<engine::SkinnedMeshRenderer>();
        r->SetSharedMesh(mesh.get());
        return r;
    }

    // The field of view the corners need from a camera at (0, 0, -distance) looking along +z.
    static float Needed(const std::array<Vector3, 8>& corners, float distance, float aspect) {
        // t is the largest tangent of half the vertical angle that a corner asks for. Sideways
        // offsets are divided by the aspect to turn them into the same vertical measure. For a
        // distance of 3 and the box of 0.3, 0.9, 0.3, the nearest corners are at z = 2.7, so t =
        // 0.9 / 2.7 = 0.333 and the need is about 36.9 degrees. The camera has to stand in front
        // of the box, as z must stay positive.
        float t = 0.0f;
        for (const auto& c : corners) {
            const float z = c.z + distance;
            t = std::max({t, std::fabs(c.y) / z, std::fabs(c.x) / (z * aspect)});
        }
        return 2.0f * std::atan(t) * engine::Mathf::Rad2Deg;
    }

    // The factor the steps of 0.05 (summed in single precision) arrive at for that need.
    static float Expected(float f, float needed) {
        // Zooming in keeps the last step that still fits. From 60 degrees with a need of 36.9, k =
        // 1.6 gives 37.5 and fits, while k = 1.65 gives 36.4 and ends the loop, so the result is
        // 37.5 / 60 = 0.625. If even the first step is too narrow, the view stays as it is and the
        // scale is 1.
        if (f > needed) {
            float fov = f;
            for (float k = 1.05f; k < 10.0f; k += 0.05f) {
                const float candidate = std::max(1.0f, f / k);
                if (candidate <= needed) break;
                fov = candidate;
            }
            return fov / f;
        }
        float fov = f;
        // Zooming out takes the first step that is wide enough, so the value is stored before the
        // check. With 60 degrees and a need of about 108.5, k = 1.8 gives 108 and is too narrow; k
        // = 1.85 gives 111, a scale of 1.85. If no step suffices, the last one stands. The sum is
        // built up in floats on purpose, since exact multiples of 0.05 could fall on the other
        // side of a comparison.
        for (float k = 1.05f; k < 10.0f; k += 0.05f) {
            fov = std::min(179.9f, f * k);
            if (fov > needed) break;
        }
        return fov / f;
    }

    engine::Scene scene_;
    std::vector<std::shared_ptr<engine::Mesh>> meshes_;
};

TEST_F(BestFitTest, TheScaleIsTheFirstStepThatFitsForATableOfDistancesAndBounds) {
    struct Case {
        float distance;
        Vector3 lo, hi;
        float fov, aspect;
    };
    const Case cases[] = {
        {3.0f, {-0.3f, -0.9f, -0.3f}, {0.3f, 0.9f, 0.3f}, 60.0f, 1.0f},   // a person near: zoom in a little
        {12.0f, {-0.3f, -0.9f, -0.3f}, {0.3f, 0.9f, 0.3f}, 60.0f, 1.5f},  // far: zoom in a lot
        {60.0f, {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}, 30.0f, 1.0f},  // tiny: the narrowest step
        {2.5f, {-2.0f, -1.5f, -0.5f}, {2.0f, 1.5f, 0.5f}, 40.0f, 1.0f},   // larger than the view: zoom out
        {2.0f, {-1.0f, -2.5f, -0.2f}, {1.0f, 2.5f, 0.2f}, 60.0f, 0.75f},  // tall in a portrait view
        {0.5f, {-3.0f, -3.0f, -0.1f}, {3.0f, 3.0f, 0.1f}, 20.0f, 1.0f},   // beyond any step: the last one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << " fov " << c.fov << " aspect " << c.aspect);
        engine::Object* camObject = scene_.CreateObject("Camera");
        // The target stays at the origin and the camera moves back along z, which is the layout
        // Needed assumes.
        camObject->GetTransform().SetPosition({0, 0, -c.distance});
        auto* camera = camObject->AddComponent<engine::Camera>();
        camera->SetFieldOfView(c.fov);
        camera->SetAspect(c.aspect);
        engine::Object* target = scene_.CreateObject("Target");
        Skinned(target, "box", BoxMesh(c.lo, c.hi));
        // A three-vertex mesh (a shadow quad's half, say) is left out of the box.
        auto tri = std::make_shared<engine::Mesh>("tri");
        // Reaching out to 50 units, this triangle would ask for a far wider view than the box, so
        // counting it would push the scale away from the expected value.
        tri->SetVertices({{-50, -50, 0}, {50, -50, 0}, {0, 50, 0}});
        tri->SetTriangles({0, 1, 2});
        meshes_.push_back(tri);
        Skinned(target, "tri", tri);

        const float got = DovinaBoothRenderer::FindBestFitScale(target->GetTransform(), *camera);
        const float needed = Needed(Box(c.lo, c.hi), c.distance, c.aspect);
        EXPECT_NEAR(got, Expected(c.fov, needed), 1e-4f) << "needed " << needed;
        // The direction is checked apart from the exact step: a need below the current view may
        // only narrow it, down to 1 degree at the least, and any other need must widen it, up to
        // 179.9 degrees at the most.
        if (needed < c.fov) {
            EXPECT_LE(got, 1.0f);
            EXPECT_GE(got, 1.0f / c.fov - 1e-6f);
        } else {
            EXPECT_GT(got, 1.0f);
            EXPECT_LE(got, 179.9f / c.fov + 1e-6f);
        }
        // Camera and target are removed after each case so that the next one does not find
        // leftovers in the shared scene.
        scene_.DestroyImmediate(camObject);
        scene_.DestroyImmediate(target);
    }
}

TEST_F(BestFitTest, WithoutSkinnedMeshesTheZeroBoxAtTheOriginIsMeasured) {
    engine::Object* camObject = scene_.CreateObject("Camera");
    camObject->GetTransform().SetPosition({0, 0, -5});
    auto* camera = camObject->AddComponent<engine::Camera>();
    camera->SetAspect(1.0f);
    engine::Object* target = scene_.CreateObject("Empty");
    // A point is fully visible at every step: the last one, short of ten times narrower.
    const float got = DovinaBoothRenderer::FindBestFitScale(target->GetTransform(), *camera);
    // The field of view is not set in this test, so the 60 here stands for the camera's default.
    // With a need of 0 no step is too narrow, and the loop in Expected runs to its end.
    EXPECT_NEAR(got, Expected(60.0f, 0.0f), 1e-6f);
    EXPECT_NEAR(got, 1.0f / 9.95f, 1e-3f);
}

// A booth renderer that answers with a texture the size asked, naming the content it got.
class TestBooth : public DovinaBoothRenderer {};

// Stands in for real rendering: it notes what it was asked to draw, reports half progress, waits a
// frame and then hands back an empty texture. This lets the test below follow the operation's own
// steps from start to completion.
class TestOperation : public DovinaBoothRenderer::RenderOperation {
public:
    using Characters = DovinaBoothRenderer::Characters;
    using Result = DovinaBoothRenderer::Result;
    std::string contentName;
    bool destroyWhenCreated = false;
    engine::Routine RenderContent(engine::Object* content, std::string, Characters, engine::Color, int size, bool destroy,
                                  std::function<void(Result)> callback, std::function<void(float)> progress) override {
        // The name is copied out before the routine is made, so Draw never touches the content
        // object, and null content becomes an empty name.
        return Draw(content ? content->Name() : std::string(), size, destroy, std::move(callback), std::move(progress), this);
    }
    // A coroutine keeps by-value parameters in its own frame, so the name and both callbacks
    // survive the wait. Only self is a plain pointer, and the operation has to outlive the
    // routine's use of it.
    static engine::Routine Draw(std::string name, int size, bool destroy, std::function<void(Result)> callback,
                                std::function<void(float)> progress, TestOperation* self) {
        self->contentName = name;
        self->destroyWhenCreated = destroy;
        progress(0.5f);
        // The result comes after this wait, so the operation can't complete unless the caller runs
        // the loop.
        co_await engine::NextFrame{};
        callback(std::make_shared<engine::RenderTexture>(size, size, 0));
    }
};

TEST(DovinaBoothRendererOperationTest, GivenContentIsRenderedAndAFailedAddressCompletesWithoutAnImage) {
    engine::Scene scene;
    engine::Loop loop(scene);
    auto* booth = scene.CreateObject("Booth")->AddComponent<TestBooth>();
    engine::Object* content = scene.CreateObject("BoothContent");

    std::vector<float> progress;
    auto op = DovinaBoothRenderer::RenderOperation::StartWithContent<TestOperation>(booth, content, "", {}, engine::Color::White(), 64, false);
    op->OnProgressCallback = [&](float p) { progress.push_back(p); };
    // The limit of five frames turns an operation that never completes into a failed check instead
    // of an endless loop.
    for (int i = 0; i < 5 && op->keepWaiting(); ++i) loop.RunFrame(1.0f / 60.0f);
    ASSERT_TRUE(op->isComplete);
    ASSERT_TRUE(op->result);
    EXPECT_EQ(op->result->Width(), 64);
    EXPECT_EQ(op->contentName, "BoothContent");
    EXPECT_FALSE(op->destroyWhenCreated);

    // A local file that is no asset archive: the request ends without a result.
    auto failed = DovinaBoothRenderer::RenderOperation::StartWithURL<TestOperation>(booth, "/nonexistent/booth.bundle", "", {},
                                                                                   engine::Color::White(), 64);
    // The request is awaited by clock time and not by a number of frames, with 15 seconds as the
    // upper limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (failed->keepWaiting() && std::chrono::steady_clock::now() < deadline) {
        // Each pass drives both the routine runner and the scene's loop, and the short sleep keeps
        // the wait from spinning at full speed.
        DovinaRoutineRunner::Tick();
        loop.RunFrame(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Failure still counts as completion: the waiting ends, and the absent result is how a caller
    // tells it from success.
    ASSERT_TRUE(failed->isComplete);
    EXPECT_FALSE(failed->result);
    EXPECT_TRUE(failed->contentName.empty()) << "no rendering step without content";
    // The request stays available after completion so that it can be inspected; Dispose is what
    // lets go of it.
    ASSERT_TRUE(failed->Request());
    EXPECT_EQ(failed->Request()->Type(), DovinaAssetRequest::AssetType::TemplateObject) << "the content is asked for as a scene object";
    failed->Dispose();
    EXPECT_FALSE(failed->Request());
}

} // namespace
} // namespace qv
