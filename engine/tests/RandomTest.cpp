/*
 * Checks the random generator, whose single state is shared by the whole process. Each test seeds
 * it first, so its draws repeat exactly from run to run and the statistical limits can't fail by
 * chance. The tests cover repeatability, saved state, the bounds of the ranges, the geometric
 * samplers and use from several threads.
 */
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <thread>
#include <vector>

using engine::Random;

namespace {

std::vector<std::uint32_t> Draw(int n) {
    std::vector<std::uint32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(Random::NextUInt());
    return v;
}

}  // namespace

TEST(Random, SameSeedSameSequence) {
    Random::InitState(1234);
    auto a = Draw(100);
    Random::InitState(1234);
    auto b = Draw(100);
    Random::InitState(1235);
    auto c = Draw(100);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // No value turns up twice in 100 draws, which rules out a short cycle.
    EXPECT_EQ(std::set<std::uint32_t>(a.begin(), a.end()).size(), a.size());

    Random::InitState(0);  // zero must still make a working state
    auto z = Draw(10);
    EXPECT_NE(std::set<std::uint32_t>(z.begin(), z.end()).size(), 1u);
}

TEST(Random, StateCanBeSavedAndRestored) {
    Random::InitState(7);
    // Moves on from the fresh seed, so the saved state differs from the one InitState sets.
    Draw(5);
    Random::State s = Random::GetState();
    float a = Random::Value();
    Random::SetState(s);
    EXPECT_EQ(Random::Value(), a);
}

TEST(Random, ValueAndFloatRangeStayInsideTheirBounds) {
    Random::InitState(42);
    double sum = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        float v = Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
        float r = Random::Range(-2.5f, 7.5f);
        ASSERT_GE(r, -2.5f);
        ASSERT_LE(r, 7.5f);
    }
    // The mean of 20000 even draws strays by about 0.002, so 0.01 leaves roughly five times that.
    EXPECT_NEAR(sum / n, 0.5, 0.01);
    EXPECT_EQ(Random::Range(3.0f, 3.0f), 3.0f);
}

// Equal bounds return that value instead of failing. Reversed bounds still leave out the second
// argument: 5, 2 gives 3 to 5.
TEST(Random, IntRangeExcludesTheMaximum) {
    Random::InitState(99);
    struct Case {
        int min, max;
        std::set<int> expect;
    } cases[] = {
        {0, 1, {0}},
        {0, 4, {0, 1, 2, 3}},
        {-2, 2, {-2, -1, 0, 1}},
        {5, 5, {5}},
        {5, 2, {3, 4, 5}},  // reversed: (max, min]
    };
    for (const auto& c : cases) {
        std::set<int> seen;
        // With at most four possible values, 2000 draws reach each of them, so the set shows both
        // missing and forbidden results.
        for (int i = 0; i < 2000; ++i) seen.insert(Random::Range(c.min, c.max));
        EXPECT_EQ(seen, c.expect) << c.min << ".." << c.max;
    }
    for (int i = 0; i < 1000; ++i) {
        // The width of this range is 2^32 - 1, which does not fit in an int, so a plain max - min
        // would overflow.
        int v = Random::Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
    }
}

TEST(Random, GeometricSamplers) {
    Random::InitState(5);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_LE(Random::InsideUnitSphere().SqrMagnitude(), 1.0f);
        ASSERT_NEAR(Random::OnUnitSphere().Magnitude(), 1.0f, 1e-5f);
        ASSERT_LE(Random::InsideUnitCircle().SqrMagnitude(), 1.0f);
        engine::Quaternion q = Random::RotationUniform();
        // A quaternion's dot product with itself is its squared length, so this checks for a unit
        // rotation.
        ASSERT_NEAR(engine::Quaternion::Dot(q, q), 1.0f, 1e-5f);
    }
}

TEST(Random, ConcurrentDrawsLoseNoSteps) {
    // Every draw from any thread must advance the one shared state exactly once.
    const int threads = 8, each = 5000;
    Random::InitState(2024);
    // The reference run makes the same 40000 steps on one thread. The order of the threads does
    // not matter, because the final state depends only on how many steps were taken.
    Draw(threads * each);
    Random::State expected = Random::GetState();

    Random::InitState(2024);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([t] {
            for (int i = 0; i < each; ++i) {
                // Half the threads draw floats while the reference drew integers only, so both
                // calls must use exactly one step each.
                if (t % 2) Random::Value();
                else Random::NextUInt();
            }
        });
    for (auto& th : pool) th.join();
    EXPECT_EQ(Random::GetState(), expected);
}
