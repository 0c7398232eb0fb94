/*
 * Sends real SIGINT and SIGTERM signals to the test process and checks how QuitSignal turns them
 * into calls on the shared CallbackQueue. The terminated receiver and the quit function both write
 * to one list, which proves their order and that they run on the draining thread. A separate test
 * checks that uninstalling restores the earlier handler.
 */
#include "native/CallbackQueue.h"
#include "native/NativeEventHandler.h"
#include "native/QuitSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string>* gOrder = nullptr;

class QuitSignalTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        NativeEventHandler_Reset();
        native::CallbackQueue::Shared().Clear();
    }
    void TearDown() override {
        native::QuitSignal::Uninstall();
        NativeEventHandler_Reset();
        // The vector that gOrder points to was local to the test and is gone by now, so a call
        // still queued must be dropped, not run.
        native::CallbackQueue::Shared().Clear();
        gOrder = nullptr;
    }
};

TEST_P(QuitSignalTest, TheSignalRaisesTerminatedThenQuitsOnTheDrainingThread) {
    std::vector<std::string> order;
    gOrder = &order;
    // The application's receiver queues its call, as every native receiver does.
    SetTerminatedCallback([] { native::CallbackQueue::Shared().Post([] { gOrder->push_back("terminated"); }); });
    int quitSignal = 0;
    std::thread::id quitThread;
    native::QuitSignal::Install([&](int signalNumber) {
        quitSignal = signalNumber;
        quitThread = std::this_thread::get_id();
        order.push_back("quit");
    });
    ASSERT_TRUE(native::QuitSignal::Installed());

    ASSERT_EQ(kill(getpid(), GetParam()), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The signal's work may reach the queue some time after kill returns, so this drains
    // repeatedly until both entries are there or five seconds pass.
    while (order.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        native::CallbackQueue::Shared().Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"terminated", "quit"}));
    EXPECT_EQ(quitSignal, GetParam());
    EXPECT_EQ(quitThread, std::this_thread::get_id());
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalTest, ::testing::Values(SIGINT, SIGTERM));

TEST(QuitSignalRestoreTest, UninstallPutsThePreviousHandlerBack) {
    // Static, so that the handler can reach it without a capture and still convert to a plain
    // function pointer.
    static std::atomic<int> previous{0};
    struct sigaction action {};
    action.sa_handler = [](int) { ++previous; };
    sigemptyset(&action.sa_mask);
    struct sigaction old {};
    sigaction(SIGTERM, &action, &old);

    native::QuitSignal::Install([](int) {});
    native::QuitSignal::Uninstall();
    EXPECT_FALSE(native::QuitSignal::Installed());
    kill(getpid(), SIGTERM);
    for (int i = 0; i < 500 && previous.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(previous.load(), 1);
    // Signal handling belongs to the whole process; without this the counting handler would stay
    // for later tests.
    sigaction(SIGTERM, &old, nullptr);
}

} // namespace
