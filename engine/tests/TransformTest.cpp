/*
 * Checks Transform through objects created in a Scene: conversion between local and world space,
 * reparenting, world-space setters, sibling order, lookup and refused cycles. Tests build a small
 * hierarchy, give it local values through Place, then compare results with hand-worked numbers,
 * with the matrices or with values read before a change. A test makes its own Scene, and
 * references to transforms are used only while that Scene lives. Steps inside a test often build
 * on the state the step before left, so their order matters.
 */
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// The tolerance is absolute and applies to each component, so it gets relatively stricter as
// coordinates grow; comparisons against matrices pass a wider one.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void ExpectSameRotation(const Quaternion& a, const Quaternion& b) {
    // q and -q describe the same rotation, so the sign of the dot product is dropped. For unit
    // quaternions the limit allows about half a degree between the two.
    EXPECT_GT(std::abs(Quaternion::Dot(a, b)), 1.f - 1e-5f);
}

struct Placement {
    Vector3 position;
    Vector3 euler;
    Vector3 scale;
};

// Sets local values only: the world placement that results depends on the parent the transform
// has, so callers create the object under its parent first or reparent it later on purpose.
void Place(Transform& t, const Placement& p) {
    t.SetLocalPosition(p.position);
    t.SetLocalEulerAngles(p.euler);
    t.SetLocalScale(p.scale);
}

TEST(Transform, TransformPointOfARotatedScaledParent) {
    Scene scene;
    Transform& parent = scene.CreateObject("p")->GetTransform();
    Place(parent, {{1, 0, 0}, {0, 90, 0}, {2, 2, 2}});
    Transform& child = scene.CreateObject("c", &parent)->GetTransform();
    child.SetLocalPosition({0, 0, 1});
    // Turning +z by 90 degrees about y gives +x.
    ExpectNear(parent.TransformPoint({0, 0, 1}), {3, 0, 0});
    // Scale, then rotation, then translation: (0,0,1) doubles to (0,0,2), turns to (2,0,0) and
    // moves by (1,0,0) to (3,0,0).
    ExpectNear(child.Position(), {3, 0, 0});
    // A direction is only rotated and keeps length 1; a vector is also scaled, giving 2; neither
    // takes the parent's position.
    ExpectNear(parent.TransformDirection({0, 0, 1}), {1, 0, 0});
    ExpectNear(parent.TransformVector({0, 0, 1}), {2, 0, 0});
    // The inverse undoes the steps backwards: minus (1,0,0) is (2,0,0), turned back (0,0,2),
    // halved (0,0,1).
    ExpectNear(parent.InverseTransformPoint({3, 0, 0}), {0, 0, 1});
    ExpectNear(child.Forward(), {1, 0, 0});
}

// Points and vectors round-trip through a three-level chain with rotations and non-uniform
// scales, and agree with the matrices.
TEST(Transform, ConversionsRoundTripAndMatchTheMatrices) {
    // The second chain puts rotations under non-uniform scales, which a single position, rotation
    // and scale cannot express; the third starts with a mirroring scale of -1. No scale component
    // is zero, as the inverse conversions would then have no answer.
    const Placement chains[][3] = {
        {{{1, 2, 3}, {0, 90, 0}, {2, 2, 2}}, {{0, 1, 0}, {30, 0, 0}, {1, 1, 1}}, {{-1, 0, 4}, {0, 0, 45}, {0.5f, 0.5f, 0.5f}}},
        {{{0, 0, 0}, {10, 20, 30}, {1, 2, 3}}, {{4, -2, 1}, {-45, 60, 5}, {3, 1, 0.5f}}, {{1, 1, 1}, {0, 180, 90}, {1, 1, 2}}},
        {{{5, 5, 5}, {0, 0, 0}, {-1, 1, 1}}, {{1, 0, 0}, {90, 0, 0}, {1, 1, 1}}, {{0, 0, 2}, {0, 45, 0}, {2, 3, 4}}},
    };
    const Vector3 samples[] = {{0, 0, 0}, {1, 0, 0}, {0.3f, -2, 5}, {-4, 7, 1}};
    for (const auto& chain : chains) {
        Scene scene;
        Transform* t = nullptr;
        for (const Placement& p : chain) {
            // t is null for the first placement, which makes a root, and then the parent of the
            // next; after the loop it is the deepest of the three.
            t = &scene.CreateObject("n", t)->GetTransform();
            Place(*t, p);
        }
        const Matrix4x4 toWorld = t->LocalToWorldMatrix();
        const Matrix4x4 toLocal = t->WorldToLocalMatrix();
        for (const Vector3& s : samples) {
            // Both orders are checked, since a pair of conversions can cancel out in one order and
            // still go wrong in the other.
            ExpectNear(t->InverseTransformPoint(t->TransformPoint(s)), s);
            ExpectNear(t->TransformPoint(t->InverseTransformPoint(s)), s);
            ExpectNear(t->InverseTransformVector(t->TransformVector(s)), s);
            ExpectNear(t->InverseTransformDirection(t->TransformDirection(s)), s);
            // The two sides reach the result by different float operations, so rounding differs
            // more than in a round trip and the tolerance is ten times wider.
            ExpectNear(t->TransformPoint(s), toWorld.MultiplyPoint3x4(s), 1e-3f);
            ExpectNear(t->InverseTransformPoint(s), toLocal.MultiplyPoint3x4(s), 1e-3f);
            ExpectNear(t->TransformVector(s), toWorld.MultiplyVector(s), 1e-3f);
            // Rotation alone keeps length, so this holds for the scaled and mirrored chains too.
            EXPECT_NEAR(t->TransformDirection(s).Magnitude(), s.Magnitude(), 1e-4f);
        }
        ExpectNear(t->Position(), toWorld.GetPosition(), 1e-3f);
    }
}

TEST(Transform, SetParentKeepsWorldPlacementOrLocalValues) {
    // A uniform scale with rotation, a rotation with unit scale, and a non-uniform scale without
    // rotation: no parent here combines rotation with non-uniform scale.
    const Placement parents[] = {
        {{1, 2, 3}, {0, 90, 0}, {2, 2, 2}},
        {{-3, 0, 1}, {30, -45, 10}, {1, 1, 1}},
        {{0, 5, 0}, {0, 0, 0}, {1, 2, 4}},
    };
    for (const Placement& pp : parents) {
        for (bool keep : {true, false}) {
            Scene scene;
            Transform& parent = scene.CreateObject("p")->GetTransform();
            Place(parent, pp);
            Transform& t = scene.CreateObject("t")->GetTransform();
            Place(t, {{4, -1, 2}, {10, 20, 30}, {1, 3, 2}});
            // Read before SetParent, which changes either the world or the local values depending
            // on keep.
            const Vector3 position = t.Position();
            const Quaternion rotation = t.Rotation();
            const Vector3 scale = t.LossyScale();
            const Vector3 localPosition = t.LocalPosition();
            t.SetParent(&parent, keep);
            EXPECT_EQ(t.Parent(), &parent);
            if (keep) {
                ExpectNear(t.Position(), position);
                ExpectSameRotation(t.Rotation(), rotation);
                ExpectNear(t.LossyScale(), scale);
            } else {
                ExpectNear(t.LocalPosition(), localPosition);
                // The local numbers stay (4,-1,2) but are now read in the parent's space, so the
                // world position moves.
                ExpectNear(t.Position(), parent.TransformPoint(localPosition));
            }
            // And back to the root.
            t.SetParent(nullptr, true);
            // With keep false the first SetParent already moved the object, so the original
            // position is expected back only when both moves kept the world placement.
            if (keep) ExpectNear(t.Position(), position);
            // p and t are both roots again; a t still held by the parent would leave one.
            EXPECT_EQ(scene.RootCount(), 2u);
        }
    }
}

TEST(Transform, WorldSettersWorkUnderAParent) {
    Scene scene;
    Transform& parent = scene.CreateObject("p")->GetTransform();
    Place(parent, {{1, 1, 1}, {0, 45, 0}, {2, 1, 1}});
    Transform& t = scene.CreateObject("t", &parent)->GetTransform();
    // The parent is offset, turned and stretched, so a setter that stored the world value as the
    // local one would miss the target.
    t.SetPosition({3, 4, 5});
    ExpectNear(t.Position(), {3, 4, 5});
    const Quaternion q = Quaternion::Euler(10, 80, -20);
    t.SetRotation(q);
    ExpectSameRotation(t.Rotation(), q);
    // The target lies straight ahead in z from (3,4,5), so forward becomes +z, which the next step
    // relies on.
    t.LookAt(Vector3{3, 4, 15});
    ExpectNear(t.Forward(), {0, 0, 1});
    // Without a space argument the move follows the object's own axes; its z now points along
    // world z, so 5 becomes 7.
    t.Translate({0, 0, 2});
    ExpectNear(t.Position(), {3, 4, 7});
    t.Translate({1, 0, 0}, Space::World);
    ExpectNear(t.Position(), {4, 4, 7});
    t.Rotate({0, 90, 0}, Space::World);
    ExpectNear(t.Forward(), {1, 0, 0});
}

TEST(Transform, ChildrenKeepTheirOrder) {
    Scene scene;
    Transform& p = scene.CreateObject("p")->GetTransform();
    for (const char* n : {"a", "b", "c", "d"}) scene.CreateObject(n, &p);
    // Reads the live child list at each call, so one string shows the whole order after each move.
    auto names = [&p] {
        std::string s;
        for (Transform* c : p.Children()) s += c->Name();
        return s;
    };
    EXPECT_EQ(names(), "abcd");
    EXPECT_EQ(p.GetChild(2)->Name(), "c");
    EXPECT_EQ(p.GetChild(9), nullptr);
    // The child is taken out before it is inserted: "abcd" without a is "bcd", and a at index 2
    // gives "bcad".
    p.GetChild(0)->SetSiblingIndex(2);
    EXPECT_EQ(names(), "bcad");
    p.GetChild(3)->SetAsFirstSibling();
    EXPECT_EQ(names(), "dbca");
    p.GetChild(1)->SetAsLastSibling();
    EXPECT_EQ(names(), "dcab");
    // An index past the end is clamped, so d goes last.
    p.GetChild(0)->SetSiblingIndex(99);
    EXPECT_EQ(names(), "cabd");
    EXPECT_EQ(p.GetChild(3)->GetSiblingIndex(), 3);
    // Moving to another parent appends; moving back appends again.
    Transform& q = scene.CreateObject("q")->GetTransform();
    Transform* a = p.GetChild(1);
    a->SetParent(&q);
    EXPECT_EQ(names(), "cbd");
    // The former place between c and b is not remembered.
    a->SetParent(&p);
    EXPECT_EQ(names(), "cbda");
    // Roots have sibling order too.
    EXPECT_EQ(q.GetSiblingIndex(), 1);
    q.SetAsFirstSibling();
    EXPECT_EQ(scene.Roots().front(), &q.GetObject());
}

TEST(Transform, HierarchyQueries) {
    Scene scene;
    Transform& root = scene.CreateObject("root")->GetTransform();
    Transform& arm = scene.CreateObject("arm", &root)->GetTransform();
    Transform& hand = scene.CreateObject("hand", &arm)->GetTransform();
    EXPECT_EQ(root.Find("arm/hand"), &hand);
    EXPECT_EQ(root.Find("arm"), &arm);
    EXPECT_EQ(root.Find("hand"), nullptr); // direct children only
    EXPECT_EQ(root.Find("arm/Hand"), nullptr);
    EXPECT_EQ(hand.Root(), &root);
    EXPECT_TRUE(hand.IsChildOf(&root));
    // A transform counts as a child of itself.
    EXPECT_TRUE(hand.IsChildOf(&hand));
    EXPECT_FALSE(root.IsChildOf(&hand));
}

TEST(Transform, ParentingIntoOwnSubtreeIsRefused) {
    Scene scene;
    // Must exist before the SetParent calls, so that it catches their errors.
    LogCapture log;
    Transform& a = scene.CreateObject("a")->GetTransform();
    Transform& b = scene.CreateObject("b", &a)->GetTransform();
    a.SetParent(&b);
    a.SetParent(&a);
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_EQ(b.Parent(), &a);
    // One error for each refusal: the first names a descendant as parent, the second the object
    // itself.
    EXPECT_EQ(log.Texts(LogLevel::Error).size(), 2u);
}

} // namespace
