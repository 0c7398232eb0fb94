/*
 * Tests the flat and solid shapes, rays and colours against small hand-worked cases. Much of it
 * concerns boundaries: whether an edge counts as inside, what touching means, and what a ray
 * reports on a miss. Rect and Bounds differ here, since Rect leaves out its maximum edges while
 * Bounds includes them. Ray directions are normalised, so hit distances are true lengths.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathTestUtil.h"

using namespace engine;
using mathtest::Near;

TEST(Rect, EdgesContainsAndOverlaps) {
    Rect r{1, 2, 4, 6};
    EXPECT_EQ(r.XMax(), 5.0f);
    EXPECT_EQ(r.YMax(), 8.0f);
    EXPECT_TRUE(Vector2::ExactlyEquals(r.Center(), {3, 5}));
    EXPECT_EQ(Rect::MinMaxRect(1, 2, 5, 8), r);
    struct Case {
        Vector2 p;
        bool inside;
    } points[] = {{{1, 2}, true}, {{4.99f, 7.99f}, true}, {{5, 5}, false}, {{3, 8}, false}, {{0.99f, 5}, false}};
    // The minimum edges are inside and the maximum edges outside, so a point on the border of two
    // adjoining rectangles belongs to just one.
    for (const auto& c : points) EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    Rect flipped{5, 8, -4, -6};  // same area given from the other corner
    EXPECT_EQ(flipped.XMin(), 1.0f);
    EXPECT_TRUE(flipped.Contains({3, 5}));
    EXPECT_TRUE(r.Overlaps({4, 7, 10, 10}));
    EXPECT_FALSE(r.Overlaps({5, 2, 1, 1}));  // touching edges only
    EXPECT_TRUE(Vector2::ExactlyEquals(r.NormalizedToPoint({0.5f, 1}), {3, 8}));
    EXPECT_TRUE(Vector2::ExactlyEquals(r.PointToNormalized({3, 8}), {0.5f, 1}));
}

TEST(Bounds, EncapsulateContainsAndRays) {
    // The second value is the half size, so y runs from -2 to 2. FromCenterSize takes the full
    // size instead.
    Bounds b{{0, 0, 0}, {1, 2, 3}};
    EXPECT_TRUE(Near(b.Min(), {-1, -2, -3}));
    EXPECT_TRUE(Near(b.Size(), {2, 4, 6}));
    EXPECT_TRUE(Near(Bounds::FromCenterSize({1, 1, 1}, {2, 2, 2}).Max(), {2, 2, 2}));
    b.Encapsulate(Vector3{5, 0, 0});
    EXPECT_TRUE(Near(b.Min(), {-1, -2, -3}));
    EXPECT_TRUE(Near(b.Max(), {5, 2, 3}));
    b.Encapsulate(Bounds::FromMinMax({-4, 0, 0}, {0, 10, 0}));
    EXPECT_TRUE(Near(b.Min(), {-4, -2, -3}));
    EXPECT_TRUE(Near(b.Max(), {5, 10, 3}));
    EXPECT_TRUE(b.Contains({5, 10, 3}));
    EXPECT_FALSE(b.Contains({5.01f, 0, 0}));
    Bounds e{{0, 0, 0}, {1, 1, 1}};
    e.Expand(2);
    // Expand adds to the full size, so each half size grows by 1, from 1 to 2.
    EXPECT_TRUE(Near(e.extents, {2, 2, 2}));
    EXPECT_TRUE(Near(e.ClosestPoint({5, 0, -9}), {2, 0, -2}));
    // The nearest point is (2, 0, -2), leaving offsets of 3 and 4: 9 + 16 = 25.
    EXPECT_FLOAT_EQ(e.SqrDistance({5, 0, -6}), 25.0f);

    Bounds box = Bounds::FromMinMax({-1, -1, 4}, {1, 1, 6});
    struct Case {
        Ray ray;
        bool hit;
        float distance;
    } rays[] = {
        {{{0, 0, 0}, {0, 0, 1}}, true, 4},
        {{{0, 0, 0}, {0, 0, -1}}, false, 0},
        {{{0, 0, 5}, {1, 0, 0}}, true, 0},  // starts inside
        {{{0, 2, 0}, {0, 0, 1}}, false, 0},  // parallel, outside the slab
        {{{-3, 0, 5}, {1, 0, 0}}, true, 2},
        {{{0, 0, 0}, {0, 0.5f, 4}}, true, std::sqrt(16.25f)},
        {{{0, 0, 0}, {1, 0, 1}}, false, 0},  // passes beside it
    };
    // The slanted ray meets the face z = 4 at y = 0.5, a length of sqrt(16 + 0.25). The diagonal
    // one has already left the box's x range by z = 1.
    for (const auto& c : rays) {
        float d = -1;
        EXPECT_EQ(box.IntersectRay(c.ray, d), c.hit) << mathtest::Str(c.ray.direction);
        if (c.hit) {
            EXPECT_NEAR(d, c.distance, 1e-4f);
        }
        EXPECT_EQ(box.IntersectRay(c.ray), c.hit);
    }
    // The faces meet exactly at x = 1, and touching counts, unlike Rect::Overlaps.
    EXPECT_TRUE(box.Intersects(Bounds{{1.5f, 0, 5}, {0.5f, 0.5f, 0.5f}}));
    EXPECT_FALSE(box.Intersects(Bounds{{1.6f, 0, 5}, {0.5f, 0.5f, 0.5f}}));
}

TEST(Ray, NormalisesItsDirection) {
    Ray r{{1, 0, 0}, {0, 0, 10}};
    EXPECT_TRUE(Vector3::ExactlyEquals(r.direction, Vector3::Forward()));
    EXPECT_TRUE(Near(r.GetPoint(3), {1, 0, 3}));
}

TEST(Plane, DistancesAndRaycasts) {
    Plane ground{Vector3{0, 2, 0}, Vector3{0, 1, 0}};  // y = 1
    EXPECT_TRUE(Near(ground.normal, Vector3::Up()));
    // The stored distance is minus the dot product of normal and point, so a point's signed height
    // is y - 1 here.
    EXPECT_FLOAT_EQ(ground.distance, -1.0f);
    EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({5, 4, 5}), 3.0f);
    EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({5, -1, 5}), -2.0f);
    EXPECT_TRUE(ground.GetSide({0, 2, 0}));
    EXPECT_FALSE(ground.SameSide({0, 2, 0}, {0, 0, 0}));
    EXPECT_TRUE(Near(ground.ClosestPointOnPlane({3, 7, 3}), {3, 1, 3}));
    EXPECT_FLOAT_EQ(ground.Flipped().GetDistanceToPoint({0, 4, 0}), -3.0f);

    Plane three{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};  // clockwise seen from above
    EXPECT_TRUE(Near(three.normal, Vector3::Up()));

    struct Case {
        Ray ray;
        bool hit;
        float enter;
    } rays[] = {
        {{{0, 5, 0}, {0, -1, 0}}, true, 4},
        {{{0, 5, 0}, {0, 1, 0}}, false, -4},
        {{{0, 5, 0}, {1, 0, 0}}, false, 0},
        {{{0, 3, 0}, {0, -1, 1}}, true, 2 * std::sqrt(2.0f)},
        {{{0, -1, 0}, {0, 1, 0}}, true, 2},
    };
    for (const auto& c : rays) {
        // Starting from 99 shows that enter is written on a miss too: -4 when the plane lies
        // behind the ray, 0 when the ray is parallel. A caller must therefore test the returned
        // bool, not the distance.
        float enter = 99;
        EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit);
        EXPECT_NEAR(enter, c.enter, 1e-4f);
    }
}

TEST(Color, PackingRoundsAndClamps) {
    struct Case {
        Color c;
        Color32 packed;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{1, 1, 1, 1}, {255, 255, 255, 255}},
        {{-1, 2, 0.5f, 0.25f}, {0, 255, 128, 64}},  // 127.5 rounds to the even 128; 63.75 to 64
        {{1.0f / 255, 0.999f, 0.001f, 0.2f}, {1, 255, 0, 51}},
    };
    for (const auto& c : cases) {
        // The implicit conversion does the packing under test: clamp to 0..1, multiply by 255,
        // round.
        Color32 got = c.c;
        EXPECT_EQ(got, c.packed) << int(got.r) << " " << int(got.g) << " " << int(got.b) << " " << int(got.a);
    }
    Color back = Color32{255, 0, 51, 255};
    EXPECT_EQ(back, (Color{1, 0, 0.2f, 1}));
    EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 0.5f), (Color{0.5f, 0.5f, 0.5f, 1}));
    // Blending bytes drops the fraction, so 127.5 becomes 127, whereas packing a Color rounds it
    // to 128.
    EXPECT_EQ(Color32::Lerp({0, 0, 0, 0}, {200, 100, 50, 255}, 0.5f), (Color32{100, 50, 25, 127}));
    EXPECT_NEAR(Color(0.5f, 0.5f, 0.5f).Linear().r, 0.214041f, 1e-5f);
    EXPECT_NEAR(Color(0.214041f, 0, 1).Gamma().r, 0.5f, 1e-5f);
    // Alpha is coverage, not light, so the curve must leave it unchanged.
    EXPECT_EQ(Color(0.3f, 0.6f, 0.9f, 0.4f).Linear().a, 0.4f);
}
