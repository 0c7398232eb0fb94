/*
 * Runs short functions on Worker threads and checks stack size, polling, joining, exceptions and
 * moves. Results come back through atomics captured by reference, which are declared before the
 * worker so that they outlive its thread.
 */
#include "engine/Log.h"
#include "engine/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <stdexcept>
#include <thread>

using namespace engine;

namespace {

std::size_t CurrentThreadStack() {
    pthread_attr_t attr;
    // On failure the size is 0, which fails the comparison with the requested size instead of
    // passing unnoticed.
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    std::size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    return size;
}

TEST(Worker, RunsWithTheRequestedStackSize) {
    // 4 MiB, 256 KiB and 16 MiB, so a small request follows a larger one.
    for (std::size_t requested : {std::size_t(4) << 20, std::size_t(256) << 10, std::size_t(16) << 20}) {
        std::atomic<std::size_t> seen{0};
        Worker worker([&] { seen = CurrentThreadStack(); }, requested);
        worker.Join();
        // At least what was asked (glibc may hand out a larger cached stack).
        EXPECT_GE(seen.load(), requested);
        EXPECT_GE(worker.StackSize(), requested);
    }
}

TEST(Worker, IsPolledUntilDoneThenJoined) {
    std::atomic<bool> release{false};
    Worker worker([&] {
        while (!release) std::this_thread::yield();
    });
    // The thread spins until release is set, so it cannot have finished yet.
    EXPECT_FALSE(worker.IsDone());
    EXPECT_TRUE(worker.Joinable());
    release = true;
    while (!worker.IsDone()) std::this_thread::yield();
    worker.Join();
    EXPECT_FALSE(worker.Joinable());
    worker.Join(); // again: no-op
}

TEST(Worker, DestructorJoins) {
    std::atomic<int> value{0};
    {
        Worker worker([&] {
            std::this_thread::yield();
            value = 7;
        });
    }
    // Without the join at the end of the block, this could still read 0.
    EXPECT_EQ(value.load(), 7);
}

TEST(Worker, ExceptionIsLoggedAndTheWorkerIsDone) {
    LogCapture log;
    // An exception that leaves a plain std::thread function ends the process.
    Worker worker([] { throw std::runtime_error("worker failed"); });
    worker.Join();
    EXPECT_TRUE(worker.IsDone());
    EXPECT_TRUE(log.Contains("worker failed"));
}

TEST(Worker, MovedWorkerKeepsItsThread) {
    std::atomic<bool> ran{false};
    Worker a([&] { ran = true; });
    Worker b(std::move(a));
    // The moved-from worker has no thread left and reports done; b must be joined before ran is
    // read.
    EXPECT_TRUE(a.IsDone());
    b.Join();
    EXPECT_TRUE(ran.load());
}

} // namespace
