/*
 * Pins down how the callback queue treats its calls: they wait until someone drains, run in
 * arrival order on the draining thread, and a held call stays until it answers true. The tests
 * note the calls in a vector as they run, then compare that record with the count from Drain and
 * with Pending. The first ones post and drain on one thread, the next two post from four threads,
 * and the last lets the engine's main-thread queue do the draining. The recording vectors carry no
 * lock of their own, so they rely on calls running on the draining thread.
 */
#include "native/CallbackQueue.h"

#include "engine/Log.h"
#include "engine/MainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using native::CallbackQueue;

TEST(CallbackQueueTest, CallsPostedDuringADrainWaitForTheNextOne) {
    CallbackQueue queue;
    std::vector<int> ran;
    // Posts from inside a running call, so Drain may not hold a lock that Post needs. The inner
    // call stays pending, which also keeps a call that reposts itself from making one drain
    // endless.
    queue.Post([&] {
        ran.push_back(1);
        queue.Post([&] { ran.push_back(3); });
    });
    queue.Post([&] { ran.push_back(2); });
    EXPECT_EQ(queue.Drain(), 2u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.Pending(), 1u);
    EXPECT_EQ(queue.Drain(), 1u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(CallbackQueueTest, AThrowingCallIsLoggedAndTheRestStillRun) {
    engine::LogCapture log;
    CallbackQueue queue;
    std::vector<int> ran;
    queue.Post([&] { ran.push_back(1); });
    queue.Post([] { throw std::runtime_error("receiver broke"); });
    queue.Post([&] { ran.push_back(3); });
    // The throwing call counts as run: three calls taken, two numbers recorded.
    EXPECT_EQ(queue.Drain(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_TRUE(log.Contains("receiver broke"));
    EXPECT_EQ(queue.Pending(), 0u);
}

TEST(CallbackQueueTest, HeldCallsWaitForTheirReceiverAndKeepTheirOrder) {
    CallbackQueue queue;
    bool hubReady = false;
    std::vector<std::string> ran;
    auto held = [&](std::string name) {
        // The answer decides the call's fate: false keeps it in the queue, true finishes it. The
        // name is captured by copy because the parameter is gone by the time a drain runs the
        // call.
        queue.PostHeld([&, name] {
            if (!hubReady) return false;
            ran.push_back(name);
            return true;
        });
    };
    held("engineStarted");
    queue.Post([&] { ran.push_back("listener"); });
    held("memoryWarning");

    // A held call that refuses is not counted, and it does not block the plain call posted behind
    // it.
    EXPECT_EQ(queue.Drain(), 1u);
    EXPECT_EQ(ran, std::vector<std::string>{"listener"});
    EXPECT_EQ(queue.Drain(), 0u);  // still held, not lost

    held("background");
    hubReady = true;
    queue.Post([&] { ran.push_back("late"); });
    // Four are the two calls kept from before plus "background" and "late". The kept ones go
    // first, in their old order.
    EXPECT_EQ(queue.Drain(), 4u);
    EXPECT_EQ(ran, (std::vector<std::string>{"listener", "engineStarted", "memoryWarning", "background", "late"}));
}

TEST(CallbackQueueTest, WakeUpFiresOnEveryPostAndWhileCallsAreHeld) {
    CallbackQueue queue;
    std::atomic<int> wakes{0};
    queue.SetWakeUp([&] { ++wakes; });
    queue.Post([] {});
    queue.Post([] {});
    EXPECT_EQ(wakes.load(), 2);
    queue.Drain();
    EXPECT_EQ(wakes.load(), 2) << "a drain that kept nothing asks for nothing";
    queue.PostHeld([] { return false; });
    EXPECT_EQ(wakes.load(), 3);
    // The refused call stays, so the drain itself has to ask for another; otherwise the call would
    // sit there until somebody posted again.
    queue.Drain();
    EXPECT_EQ(wakes.load(), 4) << "a drain that keeps held calls asks for another";
}

// Four producers take turns by a table; the drain runs the calls in the table's order.
TEST(CallbackQueueTest, CallsFromFourThreadsRunInTheOrderTheyArrived) {
    struct Row {
        int thread;
        const char* call;
    };
    const std::vector<Row> table = {{0, "a1"}, {2, "c1"}, {1, "b1"}, {3, "d1"}, {3, "d2"}, {0, "a2"},
                                    {1, "b2"}, {2, "c2"}, {2, "c3"}, {0, "a3"}, {3, "d3"}, {1, "b3"}};
    CallbackQueue queue;
    std::mutex mutex;
    std::condition_variable turnChanged;
    std::size_t turn = 0;
    std::vector<std::string> ran;
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([&, t] {
            for (;;) {
                std::unique_lock lock(mutex);
                // The wait also ends when the table is used up, so idle producers leave. If a turn
                // never comes, the timeout ends the thread and the check of turn after the joins
                // fails instead of the test hanging.
                if (!turnChanged.wait_for(lock, std::chrono::seconds(10),
                                          [&] { return turn >= table.size() || table[turn].thread == t; })) {
                    return;
                }
                if (turn >= table.size()) return;
                const std::string call = table[turn].call;
                // Posted with the mutex still held, so the arrival order in the queue is the order
                // of the turns.
                queue.Post([&ran, call] { ran.push_back(call); });
                ++turn;
                turnChanged.notify_all();
            }
        });
    }
    for (auto& p : producers) p.join();
    ASSERT_EQ(turn, table.size());
    EXPECT_TRUE(ran.empty()) << "nothing runs before the drain";
    EXPECT_EQ(queue.Drain(), table.size());
    std::vector<std::string> expected;
    for (const Row& row : table) expected.push_back(row.call);
    EXPECT_EQ(ran, expected);
}

TEST(CallbackQueueTest, PostsFromManyThreadsAreAllDrainedOnTheDrainingThread) {
    CallbackQueue queue;
    std::atomic<int> posted{0};
    std::vector<std::thread::id> threads;
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                queue.Post([&] { threads.push_back(std::this_thread::get_id()); });
                // Counted after the post: once 2000 is read, all the calls have been queued, and
                // the Pending check that follows in the loop condition sees those still waiting.
                ++posted;
            }
        });
    }
    // Drain while producers are still posting.
    std::size_t ran = 0;
    while (posted.load() < 2000 || queue.Pending() > 0) ran += queue.Drain();
    for (auto& p : producers) p.join();
    ran += queue.Drain();
    EXPECT_EQ(ran, 2000u);
    ASSERT_EQ(threads.size(), 2000u);
    for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

} // namespace

namespace {

TEST(CallbackQueueEngineTest, DrainsThroughTheEngineMainThreadQueue) {
    engine::MainThread::SetMainThread();
    engine::MainThread::Clear();
    native::CallbackQueue queue;
    queue.DrainOnEngineMainThread();
    std::vector<std::thread::id> ranOn;
    std::thread([&] {
        for (int i = 0; i < 3; ++i) queue.Post([&] { ranOn.push_back(std::this_thread::get_id()); });
    }).join();
    EXPECT_TRUE(ranOn.empty());
    // The first wake-up drains all three calls.
    engine::MainThread::Drain();
    ASSERT_EQ(ranOn.size(), 3u);
    for (const auto& id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
    engine::MainThread::Drain();  // the surplus wake-ups find nothing
    EXPECT_EQ(ranOn.size(), 3u);

    // A wake-up dropped with the engine queue is made good by the next post.
    queue.Post([&] { ranOn.push_back(std::this_thread::get_id()); });
    // Clear drops the engine's wake-up but not the call, which stays in the callback queue. The
    // empty call posted next brings a new wake-up, and both run in that drain.
    engine::MainThread::Clear();
    EXPECT_EQ(queue.Pending(), 1u);
    queue.Post([] {});
    engine::MainThread::Drain();
    EXPECT_EQ(ranOn.size(), 4u);
    EXPECT_EQ(queue.Pending(), 0u);
    // Back to three entries, so that the counts below start from a known number.
    ranOn.resize(3);

    // A call posted from inside a drain is picked up by the next engine drain.
    queue.Post([&] { queue.Post([&] { ranOn.push_back(std::this_thread::get_id()); }); });
    engine::MainThread::Drain();
    EXPECT_EQ(ranOn.size(), 3u);
    engine::MainThread::Drain();
    EXPECT_EQ(ranOn.size(), 4u);
    queue.SetWakeUp(nullptr);
}

} // namespace
