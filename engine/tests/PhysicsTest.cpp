/*
 * Builds small scenes and casts rays through them, then checks which collider answers, at what
 * distance and with which normal. The casts are static calls that take no scene, so they find
 * colliders through the live objects, and each test's local Scene supplies them. The first tests
 * cover order, distance limits, layers and object state, the next one transformed shapes. The last
 * test checks how post-processing volumes are looked up, loaded and ordered.
 */
#include "engine/Physics.h"
#include "engine/PostProcessVolume.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The scene owns the object and the collider, so the returned pointer is good only until one of
// them is destroyed. The default size of 1 puts the faces half a unit from the position: a box at
// z = 5 starts at z = 4.5.
BoxCollider* Box(Scene& scene, const char* name, Vector3 position, Vector3 size = Vector3::One()) {
    Object* o = scene.CreateObject(name);
    o->GetTransform().SetPosition(position);
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize(size);
    return box;
}

// The boxes are created far before near, so creation order can't pass for distance order.
TEST(Physics, NearestOfSeveralCollidersWithinTheDistance) {
    Scene scene;
    Box(scene, "far", {0, 0, 10});
    Box(scene, "near", {0, 0, 5});
    Object* s = scene.CreateObject("ball");
    s->GetTransform().SetPosition({0, 0, 7});
    s->AddComponent<SphereCollider>()->SetRadius(1);
    // This box spans x from 2.5 to 3.5. It is closer in z than the others, but a ray along the z
    // axis passes it by.
    Box(scene, "aside", {3, 0, 2});

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->Name(), "near");
    EXPECT_EQ(hit.GetTransform()->Name(), "near");
    EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
    ExpectNear(hit.point, {0, 0, 4.5f});
    ExpectNear(hit.normal, {0, 0, -1});

    // The limit is inclusive: the near face at 4.5 is hit with 4.5 and missed with 4.4. A negative
    // limit finds nothing and does not mean unlimited.
    struct Case {
        float maxDistance;
        bool hits;
    } cases[] = {{4.4f, false}, {4.5f, true}, {100, true}, {-1, false}};
    for (const Case& c : cases) EXPECT_EQ(Physics::Raycast({0, 0, 0}, {0, 0, 1}, c.maxDistance), c.hits) << c.maxDistance;

    // The direction has length 2, yet distances stay in world units: the ball's front is at 7 - 1
    // = 6, not 3. Hits come back nearest first.
    auto all = Physics::RaycastAll(Ray({0, 0, 0}, {0, 0, 2}));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider->Name(), "near");
    EXPECT_EQ(all[1].collider->Name(), "ball");
    EXPECT_NEAR(all[1].distance, 6.0f, 1e-4f);
    ExpectNear(all[1].normal, {0, 0, -1});
    EXPECT_EQ(all[2].collider->Name(), "far");
    // A limit of 8 keeps the faces at 4.5 and 6 and drops the far box, which starts at 9.5.
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 8).size(), 2u);
    // A zero direction is a miss, not an error.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit));
}

TEST(Physics, LayerMasksAndDisabledOrInactiveCollidersAreSkipped) {
    Scene scene;
    BoxCollider* first = Box(scene, "first", {0, 0, 2});
    BoxCollider* second = Box(scene, "second", {0, 0, 4});
    Box(scene, "third", {0, 0, 6});
    RaycastHit hit;

    first->GetObject().SetLayer(8);
    // The mask has one bit per layer. Clearing bit 8 skips the first box, and setting bit 8 alone,
    // as below, finds nothing else.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, ~(1 << 8)));
    EXPECT_EQ(hit.collider, second);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, 1 << 8));
    EXPECT_EQ(hit.collider, first);
    // "Ignore Raycast" is left out unless asked for.
    first->GetObject().SetLayer(LayerMask::IgnoreRaycastLayer);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, second);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, Physics::AllLayers));
    EXPECT_EQ(hit.collider, first);
    // Back on a layer the default mask includes, so that the later casts depend only on the
    // enabled and active flags.
    first->GetObject().SetLayer(0);

    // Two ways to leave the casts: the component is disabled, or its whole object is inactive.
    // Both take effect on the next cast without stepping a frame.
    first->SetEnabled(false);
    second->GetObject().SetActive(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->Name(), "third");
    first->SetEnabled(true);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, first);
    // The second box is still inactive, so once the first is gone the third is the nearest left.
    scene.DestroyImmediate(&first->GetObject());
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->Name(), "third");
}

TEST(Physics, RotatedScaledBoxesAndRaysFromInside) {
    Scene scene;
    BoxCollider* box = Box(scene, "wall", {0, 0, 5});
    box->SetCenter({0, 0, 0.5f});
    box->GetTransform().SetEulerAngles({0, 90, 0});
    box->GetTransform().SetLocalScale({4, 1, 2});
    // Turned 90 degrees about y: local z (length 2, centre 0.5 -> 1 world unit) now runs along +x,
    // local x (length 4) along -z.
    Bounds b = box->GetBounds();
    // The extents are half sizes after the turn: x takes the scaled z length 2 / 2 = 1, z takes
    // the scaled x length 4 / 2 = 2.
    ExpectNear(b.center, {1, 0, 5});
    ExpectNear(b.extents, {1, 0.5f, 2});

    RaycastHit hit;
    // The box covers x from 0 to 2 and z from 3 to 7, hence 5 units from x = -5 here and 3 units
    // from z = 0 below.
    ASSERT_TRUE(Physics::Raycast({-5, 0, 5}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    ExpectNear(hit.normal, {-1, 0, 0});
    ASSERT_TRUE(Physics::Raycast({1, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
    ExpectNear(hit.normal, {0, 0, -1});
    // A diagonal ray meets the top face.
    ASSERT_TRUE(Physics::Raycast({1, 3, 5}, {0, -1, 0}, hit));
    ExpectNear(hit.point, {1, 0.5f, 5});
    ExpectNear(hit.normal, {0, 1, 0});
    // From inside nothing is hit.
    EXPECT_FALSE(Physics::Raycast({1, 0, 5}, {1, 0, 0}, hit));
    // A ray that passes by.
    EXPECT_FALSE(Physics::Raycast({-5, 2, 5}, {1, 0, 0}, hit));

    Object* s = scene.CreateObject("ball");
    s->GetTransform().SetPosition({0, 10, 0});
    s->GetTransform().SetLocalScale({1, 3, 1});
    auto* sphere = s->AddComponent<SphereCollider>();
    // A sphere stays round under uneven scale by taking the largest axis: 3 here, which gives 1.5
    // in every direction. As with boxes, a ray that starts inside hits nothing.
    EXPECT_FLOAT_EQ(sphere->WorldRadius(), 1.5f);
    ExpectNear(sphere->GetBounds().extents, {1.5f, 1.5f, 1.5f});
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {1, 0, 0}, hit));
    EXPECT_FALSE(Physics::Raycast({5, 10, 0}, {1, 0, 0}, hit));  // pointing away
    ASSERT_TRUE(Physics::Raycast({5, 10, 0}, {-1, 0, 0}, hit));
    EXPECT_NEAR(hit.distance, 3.5f, 1e-4f);
    ExpectNear(hit.normal, {1, 0, 0});
}

// Effects are kept as JSON under a name, so any effect can be stored without a type of its own.
TEST(PostProcessVolume, VolumesByNameWithEffectsAsData) {
    Scene scene;
    Object* parent = scene.CreateObject("PostProcessing");
    auto* sepia = scene.CreateObject("SepiaFilter", &parent->GetTransform())->AddComponent<PostProcessVolume>();
    auto* blur = scene.CreateObject("BlurFilter", &parent->GetTransform())->AddComponent<PostProcessVolume>();
    EXPECT_EQ(PostProcessVolume::Find("SepiaFilter"), sepia);
    EXPECT_EQ(PostProcessVolume::Find("Missing"), nullptr);

    blur->LoadProfile(Json::parse(R"({"weight": 0.5, "priority": 2, "effects": {"Blur": {"radius": 3}}})"));
    EXPECT_FLOAT_EQ(blur->Weight(), 0.5f);
    ASSERT_NE(blur->GetEffect("Blur"), nullptr);
    EXPECT_EQ((*blur->GetEffect("Blur"))["radius"], 3);
    sepia->SetEffect("ColorGrading", {{"sepia", 1.0}});
    sepia->SetEffect("Vignette", Json::object());
    EXPECT_EQ(sepia->Effects().begin().key(), "ColorGrading");
    sepia->RemoveEffect("Vignette");
    EXPECT_FALSE(sepia->HasEffect("Vignette"));

    // Active volumes are listed by rising priority, so the one with the highest comes last. With
    // blur at 2 sepia leads; at -1 the order turns round.
    EXPECT_EQ(PostProcessVolume::Active(), (std::vector<PostProcessVolume*>{sepia, blur}));
    blur->SetPriority(-1);
    EXPECT_EQ(PostProcessVolume::Active(), (std::vector<PostProcessVolume*>{blur, sepia}));
    // Being disabled and having a weight of 0 each take a volume out of the active list.
    sepia->SetEnabled(false);
    blur->SetWeight(0);
    EXPECT_TRUE(PostProcessVolume::Active().empty());
    // Disabled volumes are still found by name, so they can be switched back on.
    EXPECT_EQ(PostProcessVolume::Find("SepiaFilter"), sepia);
    scene.DestroyImmediate(&sepia->GetObject());
    EXPECT_EQ(PostProcessVolume::Find("SepiaFilter"), nullptr);
    // All still counts the blur volume, although its weight of 0 keeps it out of Active.
    EXPECT_EQ(PostProcessVolume::All().size(), 1u);
}

} // namespace
