/*
 * Checks how phones become a smooth value over time: segments turn targets into timed points, a
 * track collects the points, a spline interpolates between them and a filter eases the result. The
 * segment and spline tests run over tables of cases, while the track tests add phones or set the
 * points directly. Phones are added before PushPointsToVector, which fills the list that GetValue
 * samples. Where a cursor only speeds up the search, results are compared exactly.
 */
#include "speech/Segment.h"
#include "speech/Spline.h"
#include "speech/Track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace qv {
namespace {

using Point = LipSyncData::Point;

// times gives the expected place of each point and so also the expected count. It can be longer
// than targets, since one target may give two points.
struct SegmentCase {
    std::vector<float> targets;
    std::int64_t t0;
    std::int64_t dur;
    std::vector<std::int64_t> times;
};

class SegmentPointsTest : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentPointsTest, PlacesTheTargetsOverTheDuration) {
    const SegmentCase& c = GetParam();
    Segment segment;
    segment.targets = std::make_shared<const std::vector<float>>(c.targets);
    segment.t0 = c.t0;
    segment.dur = c.dur;
    std::vector<Point> points = {{-7, 9.0f}};  // appended after what is there
    EXPECT_EQ(segment.PushPointsToVector(points), static_cast<int>(c.times.size()));
    ASSERT_EQ(points.size(), c.times.size() + 1);
    for (std::size_t i = 0; i < c.times.size(); ++i) {
        EXPECT_EQ(points[i + 1].t, c.times[i]) << i;
        // A single target gives its value to both of its points, so targets is indexed by i only
        // for longer lists.
        EXPECT_FLOAT_EQ(points[i + 1].v, c.targets.size() == 1 ? c.targets[0] : c.targets[i]) << i;
    }
}

// One target is placed 50 ms in from both ends, so 1000 with 300 gives 1050 and 1250. At 100 ms or
// less one point sits in the middle, and -31 halves to -15, giving 985. Several targets spread
// from a tenth to nine tenths of the duration: 33 ms from 200 gives 203.3 and 229.7, cut to 203
// and 229.
INSTANTIATE_TEST_SUITE_P(
    Targets, SegmentPointsTest,
    ::testing::Values(SegmentCase{{0.5f}, 1000, 300, {1050, 1250}}, SegmentCase{{0.5f}, 1000, 100, {1050}},
                      SegmentCase{{0.5f}, 1000, 80, {1040}}, SegmentCase{{0.5f}, 1000, 101, {1050, 1051}},
                      SegmentCase{{0.5f}, 1000, -31, {985}}, SegmentCase{{0.2f, 0.12f}, 0, 500, {50, 450}},
                      SegmentCase{{0.2f, 0.3f, 0.4f}, 0, 500, {50, 250, 450}},
                      SegmentCase{{1.0f, 1.0f}, 200, 33, {203, 229}}, SegmentCase{{}, 0, 500, {}}));

TEST(SegmentTest, WithoutTargetsPlacesNothing) {
    Segment segment;
    std::vector<Point> points;
    EXPECT_EQ(segment.PushPointsToVector(points), 0);
    EXPECT_TRUE(points.empty());
}

// The maxvel of 50 passed by the tests comes back in the filter tests as the time constant in
// exp(-dt / 50).
LipSyncData::Parameter Defines(std::initializer_list<std::pair<const char*, std::vector<float>>> defs, float maxvel) {
    LipSyncData::Parameter::DefineMap map;
    for (const auto& [phone, targets] : defs) map[phone] = LipSyncData::PhoneDefine{targets};
    LipSyncData::Parameter parameter;
    parameter.defs = std::make_shared<const LipSyncData::Parameter::DefineMap>(std::move(map));
    parameter.maxvel = maxvel;
    return parameter;
}

TEST(TrackTest, EveryPhoneEndsTheSegmentBeforeIt) {
    Track track(Defines({{"A", {0.3f}}, {"L", {}}}, 50));
    EXPECT_EQ(track.AddPhone("A", 0), 0);
    EXPECT_EQ(track.AddPhone("x", 250), 0);  // not defined here: no segment, but ends the one before
    ASSERT_EQ(track.seg.size(), 1u);
    EXPECT_EQ(track.seg[0].dur, 250);
    track.AddPhone("L", 400);  // a definition without targets still places a segment
    track.AddPhone("A", 400);
    track.AddPhone("A", 300);
    ASSERT_EQ(track.seg.size(), 4u);
    // The duration is set a second time: x placed no segment, so A was still the last one and L at
    // 400 stretches it from 250 to 400.
    EXPECT_EQ(track.seg[0].dur, 400);
    EXPECT_EQ(track.seg[1].id, "L");
    EXPECT_EQ(track.seg[1].dur, 0);    // two phones at the same time
    EXPECT_EQ(track.seg[2].dur, -100); // out of order
    EXPECT_EQ(track.seg[3].dur, Track::DEFAULT_DURATION);  // the last phone keeps 100 ms

    track.PushPointsToVector();
    // A from 0 to 400 gives 50 and 350, L has no targets, the -100 segment gives 400 - 50 = 350,
    // and the last gives the middle of its 100 ms.
    const std::vector<std::int64_t> times = {50, 350, 350, 300 + 50};
    ASSERT_EQ(track.a.size(), times.size());
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_EQ(track.a[i].t, times[i]) << i;
}

TEST(TrackTest, WithoutPointsEverythingIsZero) {
    Track track(Defines({}, 50));
    for (std::int64_t t : {0, 33, 66, 1000}) {
        EXPECT_EQ(track.GetValue(t), 0.0f);
        EXPECT_EQ(track.GetFilteredValue(t), 0.0f);
    }
}

TEST(TrackTest, FilterGlidesFromZeroWithTheTimeConstant) {
    Track track(Defines({}, 50));
    // With a single point the unfiltered value is 1 at every time, so the changes below come from
    // the filter alone.
    track.a = {{0, 1.0f}};
    EXPECT_EQ(track.GetValue(0), 1.0f);
    EXPECT_EQ(track.GetFilteredValue(0), 0.0f);  // the first sample is the filter's initial value
    EXPECT_EQ(track.lastp_set, 1);
    EXPECT_NEAR(track.GetFilteredValue(1), 1.0f - std::exp(-1.0f / 50.0f), 1e-7f);
    EXPECT_NEAR(track.GetFilteredValue(1), 1.0f - std::exp(-1.0f / 50.0f), 1e-7f);  // same time: held
    // Read before the next call moves lastp on. The gap is then 99 ms: 0.138 x 0.0198 + 0.862 =
    // 0.865, the same as one step of 100 ms from zero.
    const float before = track.lastp.v;
    const float alpha = std::exp(-99.0f / 50.0f);
    EXPECT_NEAR(track.GetFilteredValue(100), alpha * before + (1 - alpha), 1e-6f);
}

TEST(TrackTest, FilterFloorsTinyAndNegativeValuesAtZero) {
    Track tiny(Defines({}, 50));
    tiny.a = {{0, 1e-7f}};
    tiny.GetFilteredValue(0);
    EXPECT_EQ(tiny.GetFilteredValue(1), 0.0f);  // 1.98e-9 < 1e-8

    Track negative(Defines({}, 50));
    negative.a = {{0, -1.0f}};
    negative.GetFilteredValue(0);
    // Without the floor the first step would already give about -0.48.
    for (std::int64_t t = 33; t < 500; t += 33) EXPECT_EQ(negative.GetFilteredValue(t), 0.0f);
}

struct SplineCase {
    std::vector<Point> points;
    float t;
    float expected;
};

class SplineTest : public ::testing::TestWithParam<SplineCase> {};

TEST_P(SplineTest, InterpolatesCatmullRom) {
    EXPECT_NEAR(Spline::GetPoint(GetParam().points, GetParam().t), GetParam().expected, 1e-6f);
}

// Outside the points the curve holds the end value: 150 gives 1 and -5 gives 0.
const std::vector<Point> kTwo = {{0, 0.0f}, {100, 1.0f}};
// Even gaps of 100 make x the distance from the left point divided by 100.
const std::vector<Point> kWave = {{0, 0.0f}, {100, 1.0f}, {200, 0.0f}, {300, 1.0f}};

INSTANTIATE_TEST_SUITE_P(
    Points, SplineTest,
    ::testing::Values(SplineCase{{}, 10, 0}, SplineCase{{{5, 0.7f}}, 0, 0.7f}, SplineCase{{{5, 0.7f}}, 50, 0.7f},
                      SplineCase{kTwo, 50, 0.5f}, SplineCase{kTwo, 100, 1.0f}, SplineCase{kTwo, 150, 1.0f},
                      SplineCase{kTwo, -5, 0.0f}, SplineCase{kTwo, 0, 0.0f},
                      // x = 0.25 between 100 and 200: 1 x b(-1) + 1 x b(1) = 0.8671875 - 0.0234375
                      SplineCase{kWave, 125, 0.84375f},
                      // front phantom (-1, 0): 0 x b(-2) + 0 x b(-1) + 1 x b(0) + 0 x b(1) at x = 0.25
                      SplineCase{kWave, 25, 0.2265625f},
                      // back phantom (301, 1): 1 x b(-2) + 0 x b(-1) + 1 x b(0) + 1 x b(1) at x = 0.5
                      SplineCase{kWave, 250, 0.4375f}));

TEST(SplineTest, BlendWeightsSumToOne) {
    for (float x : {0.0f, 0.1f, 0.5f, 0.77f, 1.0f}) {
        float sum = 0.0f;
        // The four weights belong to the two points on either side of the sampled time. Their sum
        // of 1 keeps a constant curve constant.
        for (int i = -2; i <= 1; ++i) sum += Spline::blendfunc_cmr(i, x);
        EXPECT_NEAR(sum, 1.0f, 1e-6f) << x;
        EXPECT_EQ(Spline::blendfunc_cmr(2, x), 0.0f);
        EXPECT_EQ(Spline::blendfunc_cmr(-3, x), 0.0f);
    }
    // At x = 0 the left point has full weight and at x = 1 the right one, so the curve passes
    // through its points.
    EXPECT_FLOAT_EQ(Spline::blendfunc_cmr(-1, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(Spline::blendfunc_cmr(0, 1.0f), 1.0f);
}

// Searching on from where the last search ended gives the values a search from the first point
// gives, forwards, backwards and after the list changed.
TEST(SplineTest, TheCursorSearchAgreesWithAFullSearch) {
    const std::vector<std::vector<Point>> lists = {
        kWave, kTwo, {{0, 0.0f}, {300, 1.0f}, {100, 0.5f}, {400, 0.2f}}, {{10, 0.3f}}, {}};
    for (const auto& points : lists) {
        // One cursor serves all times of a list in turn; a fresh one for each call would never
        // search on from an earlier place.
        Spline::Cursor cursor;
        std::vector<float> times;
        for (float t = -20; t < 450; t += 3.5f) times.push_back(t);
        for (float t = 440; t > -20; t -= 41) times.push_back(t);  // going back searches afresh
        for (const float t : times) {
            EXPECT_EQ(Spline::GetPoint(points, t, cursor), Spline::GetPoint(points, t)) << t;
        }
        // The cursor still stands where the old list left it, and 460 lies beyond the old points
        // but before the new one at 500.
        std::vector<Point> changed = points;
        changed.push_back({500, 0.9f});
        EXPECT_EQ(Spline::GetPoint(changed, 460, cursor), Spline::GetPoint(changed, 460));
    }
}

TEST(TrackTest, SamplingALongLineMatchesTheSplineAtEveryStep) {
    Track track(Defines({{"A", {0.3f, 0.9f}}, {"B", {0.1f}}}, 50));
    // A and B alternate every 120 ms. A gives points at 12 and 108, B at 50 and 70, and the final
    // B keeps 100 ms and gives one, so 500 phones make 999 points.
    for (std::int64_t t = 0; t < 60000; t += 120) track.AddPhone(t % 240 == 0 ? "A" : "B", t);
    track.PushPointsToVector();
    ASSERT_GT(track.a.size(), 500u);
    // Runs past the last point, so the held end value is compared as well.
    for (std::int64_t t = 0; t < 61000; t += 33) {
        ASSERT_EQ(track.GetValue(t), Spline::GetPoint(track.a, static_cast<float>(t))) << t;
    }
    EXPECT_EQ(track.GetValue(5), Spline::GetPoint(track.a, 5.0f));  // back to the start
}

TEST(SplineTest, OutOfOrderPointsDoNotCrash) {
    const std::vector<Point> points = {{0, 0.0f}, {300, 1.0f}, {100, 0.5f}, {400, 0.2f}};
    // The step from 300 back to 100 is a negative gap. The test fixes no value for it, just that
    // none is infinite or NaN.
    for (float t = -10; t < 500; t += 7) EXPECT_TRUE(std::isfinite(Spline::GetPoint(points, t))) << t;
}

} // namespace
} // namespace qv
