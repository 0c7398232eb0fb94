/*
 * Runs a JobPool through its contract: Schedule takes an item count and a function of the item's
 * index, and the handle it returns is completed, polled or given a time-out. The functions write
 * into locals captured by reference, so a test completes its handle before it reads the results.
 * Atomics and a mutex guard what several threads may touch at once.
 */
#include "engine/JobPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace engine {
namespace {

TEST(JobPool, EveryItemRunsExactlyOnceWhateverTheThreadCount) {
    for (int threads : {1, 4, 15}) {
        SCOPED_TRACE(threads);
        JobPool pool(threads);
        EXPECT_EQ(pool.ThreadCount(), threads);
        for (int round = 0; round < 20; ++round) {
            // The atomics start at 0 and cannot be moved, so the vector gets its full size here.
            // Twenty rounds on one pool also show that it can be reused.
            std::vector<std::atomic<int>> runs(1000);
            auto handle = pool.Schedule(runs.size(), [&](std::size_t i) { runs[i].fetch_add(1); });
            ASSERT_TRUE(handle.Complete());
            EXPECT_TRUE(handle.IsDone());
            for (auto& r : runs) ASSERT_EQ(r.load(), 1);
        }
    }
}

TEST(JobPool, OneThreadRunsTheItemsInOrderOnTheCompletingThread) {
    // A requested count of 0 is raised to 1, and that one thread is the caller of Complete, so
    // items wait until then.
    JobPool pool(0);
    EXPECT_EQ(pool.ThreadCount(), 1);
    std::vector<std::size_t> order;
    auto handle = pool.Schedule(5, [&](std::size_t i) { order.push_back(i); });
    EXPECT_FALSE(handle.IsDone()) << "nothing runs before it is completed";
    EXPECT_TRUE(order.empty());
    const auto caller = std::this_thread::get_id();
    std::thread::id ranOn;
    auto second = pool.Schedule(1, [&](std::size_t) { ranOn = std::this_thread::get_id(); });
    EXPECT_TRUE(handle.Complete());
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(second.Complete());
    EXPECT_EQ(ranOn, caller);
}

TEST(JobPool, ItemsRunOnSeveralThreadsAndAThrowingItemStillCounts) {
    JobPool pool(4);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> ran{0};
    auto handle = pool.Schedule(64, [&](std::size_t i) {
        // The pause keeps one thread from finishing all 64 items before another gets a turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        {
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        ran.fetch_add(1);
        // Items 3, 19, 35 and 51 throw after being counted. Complete must still return true and
        // the remaining items must still run.
        if (i % 16 == 3) throw std::runtime_error("item fails");
    });
    EXPECT_TRUE(handle.Complete());
    EXPECT_EQ(ran.load(), 64);
    EXPECT_GT(threads.size(), 1u);
}

TEST(JobPool, EmptyJobsAndHandlesAreDone) {
    JobPool pool(3);
    JobPool::Handle none;
    EXPECT_FALSE(none.Valid());
    EXPECT_TRUE(none.IsDone());
    EXPECT_TRUE(none.Complete());
    auto empty = pool.Schedule(0, [](std::size_t) { FAIL(); });
    EXPECT_TRUE(empty.IsDone());
    EXPECT_TRUE(empty.Complete());
}

TEST(JobPool, CompleteGivesUpAfterItsTimeOutAndCanBeCalledAgain) {
    JobPool pool(2);
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    auto handle = pool.Schedule(1, [&](std::size_t) {
        started = true;
        // Both waits are bounded, this one at about 5 seconds, so a failure cannot hang the test
        // run.
        for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    for (int i = 0; i < 500 && !started; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(started) << "the pool's thread took the item";
    // The item is still waiting for release, so this returns false and leaves the handle usable
    // for the second call.
    EXPECT_FALSE(handle.Complete(std::chrono::milliseconds(20)));
    release = true;
    EXPECT_TRUE(handle.Complete());
}

} // namespace
} // namespace engine
