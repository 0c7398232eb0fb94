/*
 * Checks the camera's conversions between viewport, screen and world space, its choice of main
 * camera and its culling mask. Expected points are worked out by hand from field of view, aspect
 * and orthographic size, then compared within a small tolerance. Each test builds cameras in a
 * scene of its own. Camera lookup and layer names are static, so what one test leaves registered
 * could be seen by the next.
 */
#include "engine/Camera.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The returned pointer refers to a component on an object in the given scene, so that scene has to
// outlive its use.
Camera* MakeCamera(Scene& scene, const char* name = "cam") {
    Object* o = scene.CreateObject(name);
    return o->AddComponent<Camera>();
}

TEST(Camera, PerspectiveViewportPointsOfAnAxisAlignedCamera) {
    Scene scene;
    Camera* cam = MakeCamera(scene);
    cam->SetFieldOfView(90);
    cam->SetAspect(2);
    // tan(45) = 1: at distance z the view spans 2z high and 4z wide.
    ExpectNear(cam->ViewportToWorldPoint({0.5f, 0.5f, 3}), {0, 0, 3});
    // Viewport 1 is the far edge, half a span from the centre: at depth 2 that is 4 * 2 / 2 = 4
    // across and 2 * 2 / 2 = 2 up.
    ExpectNear(cam->ViewportToWorldPoint({1, 1, 2}), {4, 2, 2});
    ExpectNear(cam->ViewportToWorldPoint({0, 0.5f, 1}), {-2, 0, 1});
    ExpectNear(cam->WorldToViewportPoint({4, 2, 2}), {1, 1, 2});
    // Behind the camera z is negative.
    EXPECT_LT(cam->WorldToViewportPoint({0, 0, -1}).z, 0);
}

TEST(Camera, ViewportRoundTripsForPerspectiveAndOrthographic) {
    Scene scene;
    Camera* cam = MakeCamera(scene);
    Transform& t = cam->GetTransform();
    t.SetPosition({1, 2, -3});
    t.SetEulerAngles({10, 35, 5});
    t.SetLocalScale({2, 2, 2});  // the camera's scale does not matter
    // The last point lies outside the 0 to 1 range: the conversions extrapolate and do not clamp.
    const Vector3 points[] = {{0.5f, 0.5f, 1}, {0, 0, 0.5f}, {1, 1, 10}, {0.2f, 0.9f, 4}, {-0.5f, 1.5f, 2}};
    for (bool ortho : {false, true}) {
        cam->SetOrthographic(ortho);
        cam->SetOrthographicSize(3);
        cam->SetFieldOfView(40);
        for (const Vector3& v : points) {
            Vector3 world = cam->ViewportToWorldPoint(v);
            ExpectNear(cam->WorldToViewportPoint(world), v);
            // The depth is the distance along the camera's forward axis.
            EXPECT_NEAR(Vector3::Dot(world - t.Position(), t.Forward()), v.z, 1e-3f);
            // The projection matrix agrees: clip space x and y are 2v - 1.
            Vector4 clip = cam->ProjectionMatrix() * Vector4(cam->WorldToCameraMatrix().MultiplyPoint3x4(world).x,
                                                             cam->WorldToCameraMatrix().MultiplyPoint3x4(world).y,
                                                             cam->WorldToCameraMatrix().MultiplyPoint3x4(world).z, 1);
            // Dividing by w applies the perspective. A viewport x of 0.2 should give 2 * 0.2 - 1 =
            // -0.6.
            EXPECT_NEAR(clip.x / clip.w, 2 * v.x - 1, 1e-3f);
            EXPECT_NEAR(clip.y / clip.w, 2 * v.y - 1, 1e-3f);
        }
    }
}

TEST(Camera, OrthographicSizeIsHalfTheHeight) {
    Scene scene;
    Camera* cam = MakeCamera(scene);
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(5);
    cam->SetAspect(2);
    // Half the height is 5 and half the width 5 * 2 = 10. Depth moves the point along z only, so
    // depths 3 and 7 give the same extents.
    ExpectNear(cam->ViewportToWorldPoint({0, 0, 3}), {-10, -5, 3});
    ExpectNear(cam->ViewportToWorldPoint({1, 1, 7}), {10, 5, 7});
    Ray ray = cam->ViewportPointToRay({1, 0, 0});
    // A viewport ray begins on the near plane, even though the given z is 0.
    ExpectNear(ray.origin, {10, -5, cam->NearClipPlane()});
    ExpectNear(ray.direction, {0, 0, 1});
}

TEST(Camera, ScreenPointsUseTheTargetAndTheViewportRect) {
    Scene scene;
    Camera* cam = MakeCamera(scene);
    cam->SetTargetSize(200, 100);
    EXPECT_FLOAT_EQ(cam->Aspect(), 2.0f);
    // The right half of a 200 by 100 target is 100 by 100 pixels, so the derived aspect falls from
    // 2 to 1.
    cam->SetViewportRect({0.5f, 0, 0.5f, 1});
    EXPECT_EQ(cam->PixelWidth(), 100);
    EXPECT_EQ(cam->PixelHeight(), 100);
    EXPECT_FLOAT_EQ(cam->Aspect(), 1.0f);
    // An aspect set by hand wins over the derived one until ResetAspect.
    cam->SetAspect(1.5f);
    EXPECT_FLOAT_EQ(cam->Aspect(), 1.5f);
    cam->ResetAspect();
    EXPECT_FLOAT_EQ(cam->Aspect(), 1.0f);
    // Screen x counts from the target's left edge, not the rect's: 0.5 * 200 + 0.5 * 100 = 150.
    ExpectNear(cam->ViewportToScreenPoint({0.5f, 0.5f, 2}), {150, 50, 2});
    Vector3 world = cam->ScreenToWorldPoint({175, 20, 6});
    ExpectNear(cam->WorldToScreenPoint(world), {175, 20, 6});
    Ray centre = cam->ScreenPointToRay({150, 50, 0});
    ExpectNear(centre.direction, {0, 0, 1});
    ExpectNear(centre.origin, {0, 0, cam->NearClipPlane()});
    Ray corner = cam->ScreenPointToRay({200, 100, 0});
    // The corner of the target is viewport (1, 1). The camera keeps its default vertical field of
    // view, whose half is 30 degrees here, and with aspect 1 the same tangent serves both axes.
    float half = std::tan(30 * Mathf::Deg2Rad);
    ExpectNear(corner.direction, Vector3(half, half, 1).Normalized());
}

TEST(Camera, MainIsTheFirstEnabledTaggedCamera) {
    Scene scene;
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* a = MakeCamera(scene, "a");
    Camera* b = MakeCamera(scene, "b");
    Camera* c = MakeCamera(scene, "c");
    EXPECT_EQ(Camera::AllCamerasCount(), 3);
    EXPECT_EQ(Camera::Main(), nullptr);
    b->GetObject().SetTag("MainCamera");
    c->GetObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(), b);
    b->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), c);
    c->GetObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    // The list leaves out b, which is disabled, and c, whose object is inactive.
    EXPECT_EQ(Camera::AllCameras(), std::vector<Camera*>{a});
    b->SetEnabled(true);
    EXPECT_EQ(Camera::Main(), b);
    scene.DestroyImmediate(&b->GetObject());
    // With b destroyed, c is still inactive and a has no tag, so nothing qualifies.
    EXPECT_EQ(Camera::Main(), nullptr);
}

TEST(Camera, CullingMaskByLayerName) {
    Scene scene;
    Camera* cam = MakeCamera(scene);
    // Culls answers whether a layer is hidden: true means the camera skips it.
    EXPECT_FALSE(cam->Culls(0));
    // Layer names are held by static calls and not by the scene, so the test takes this one back
    // at its end.
    LayerMask::SetLayerName(9, "Actors");
    EXPECT_EQ(LayerMask::NameToLayer("Actors"), 9);
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
    EXPECT_EQ(LayerMask::LayerToName(0), "Default");
    // An unknown name adds no bit, although its layer number is -1: the mask is 1 + 512 = 513.
    EXPECT_EQ(LayerMask::GetMask("Default", "Actors", "Nope"), (1 << 0) | (1 << 9));
    cam->SetCullingMask(LayerMask::GetMask("Actors"));
    EXPECT_TRUE(cam->Culls(0));
    EXPECT_FALSE(cam->Culls(9));
    LayerMask::SetLayerName(9, "");
    EXPECT_EQ(LayerMask::NameToLayer("Actors"), -1);
}

} // namespace
