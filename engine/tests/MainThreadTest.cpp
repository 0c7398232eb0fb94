/*
 * Exercises the queue that carries callbacks from worker threads to the main thread. Post adds a
 * callback, Pending counts those waiting, and Drain runs them and returns how many ran. The queue
 * is shared by the whole process, so each test clears it before posting.
 */
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Worker.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace engine;

namespace {

TEST(MainThread, PostsFromManyThreadsRunInOrderPerThread) {
    MainThread::SetMainThread();
    MainThread::Clear();
    constexpr int THREADS = 4;
    constexpr int POSTS = 500;
    std::vector<std::vector<int>> seen(THREADS);
    bool allOnMain = true;
    {
        std::vector<Worker> workers;
        for (int t = 0; t < THREADS; ++t) {
            workers.emplace_back([t, &seen, &allOnMain] {
                for (int i = 0; i < POSTS; ++i) {
                    MainThread::Post([t, i, &seen, &allOnMain] {
                        allOnMain = allOnMain && MainThread::IsMainThread();
                        // No lock is needed: callbacks run inside Drain on the test's thread,
                        // after the workers' scope has closed.
                        seen[t].push_back(i);
                    });
                }
            });
        }
    }
    // The exact count relies on Worker's destructor waiting for its thread: 4 threads times 500
    // posts gives 2000.
    EXPECT_EQ(MainThread::Pending(), std::size_t(THREADS * POSTS));
    EXPECT_EQ(MainThread::Drain(), std::size_t(THREADS * POSTS));
    EXPECT_TRUE(allOnMain);
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), std::size_t(POSTS));
        for (int i = 0; i < POSTS; ++i) EXPECT_EQ(s[i], i);
    }
}

TEST(MainThread, CallbacksPostedWhileDrainingWaitForTheNextDrain) {
    MainThread::Clear();
    int runs = 0;
    MainThread::Post([&] {
        ++runs;
        MainThread::Post([&] { ++runs; });
    });
    // The inner post arrives mid-drain but is not counted here, so a callback that reposts itself
    // cannot keep one drain running forever.
    EXPECT_EQ(MainThread::Drain(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(MainThread::Drain(), 1u);
    EXPECT_EQ(runs, 2);
}

TEST(MainThread, ThrowingCallbackIsLoggedAndOthersStillRun) {
    MainThread::Clear();
    LogCapture log;
    bool ran = false;
    MainThread::Post([] { throw std::runtime_error("bad callback"); });
    MainThread::Post([&] { ran = true; });
    MainThread::Drain();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(log.Contains("bad callback"));
}

} // namespace
