/*
 * Checks that events raised through the NativeEventHandler_Raise functions reach the receivers
 * registered for them, with the right arguments, thread and order. Most tests install receivers
 * that write into one shared list through Record, raise events, then empty the list with Take and
 * compare. Registration and the list are process-wide, so the fixture resets both around each
 * test. The last test has its receiver post to a CallbackQueue instead, and checks that the work
 * runs only on the thread that drains it.
 */
#include "native/CallbackQueue.h"
#include "native/NativeEventHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a receiver saw: entry name, its texts (null kept apart) and numbers, and the thread.
struct Received {
    std::string entry;
    std::vector<std::string> texts;
    std::vector<int32_t> numbers;
    std::thread::id thread;
};

// Guards gReceived: receivers append on whichever thread raised the event, while Take runs on the
// test's own thread.
std::mutex gMutex;
std::vector<Received> gReceived;

// Keeps null and empty text apart: AllRaises sends "" in one entry and nullptr in another, and the
// two must not compare equal.
std::string Show(const char* text) { return text ? std::string(text) : std::string("<null>"); }

// Runs inside the receiver, so the thread id stored is that of the delivering thread. The texts
// are already owned strings here and outlive the raise.
void Record(std::string entry, std::vector<std::string> texts = {}, std::vector<int32_t> numbers = {}) {
    std::lock_guard lock(gMutex);
    gReceived.push_back({std::move(entry), std::move(texts), std::move(numbers), std::this_thread::get_id()});
}

// Copies and clears under one lock, so an event recorded meanwhile lands either in this result or
// in the next one, never in both or neither.
std::vector<Received> Take() {
    std::lock_guard lock(gMutex);
    auto copy = gReceived;
    gReceived.clear();
    return copy;
}

// Without captures the lambdas convert to plain function pointers, which is why what they see has
// to go to a global list.
void RegisterAll() {
    SetEngineStartCallbackDelegate([](const char* link) { Record("engineStart", {Show(link)}); });
    SetMemoryCallbackDelegate([] { Record("memory"); });
    SetEnteredBackgroundCallback([] { Record("background"); });
    SetEnteredForegroundCallback([] { Record("foreground"); });
    SetTerminatedCallback([] { Record("terminated"); });
    SetOnResolvedCallback([](const char* json) { Record("resolved", {Show(json)}); });
    SetBackButtonCallback([] { Record("back"); });
    SetOnConfigChangedCallback([](const char* name, int32_t w, int32_t h) { Record("config", {Show(name)}, {w, h}); });
    SetDeviceTokenChangedCallback([](const char* token) { Record("token", {Show(token)}); });
    SetGoogleDriveRequestCallback([](const char* id, const char* json) { Record("driveRequest", {Show(id), Show(json)}); });
    SetGoogleDriveDownloadCallback([](const char* id, const char* json) { Record("driveDownload", {Show(id), Show(json)}); });
    SetLockScreenCallback([] { Record("lock"); });
    SetUnlockScreenCallback([] { Record("unlock"); });
    SetOnOpenDeepLinkCallback([](const char* link) { Record("deepLink", {Show(link)}); });
}

// expected.thread stays default: the raising thread is known only at run time, so the test
// compares the id separately.
struct RaiseCase {
    std::function<void()> raise;
    Received expected;
};

std::vector<RaiseCase> AllRaises() {
    return {
        {[] { NativeEventHandler_RaiseEngineStart("qv://open/abc"); }, {"engineStart", {"qv://open/abc"}, {}, {}}},
        {[] { NativeEventHandler_RaiseMemoryWarning(); }, {"memory", {}, {}, {}}},
        {[] { NativeEventHandler_RaiseEnteredBackground(); }, {"background", {}, {}, {}}},
        {[] { NativeEventHandler_RaiseEnteredForeground(); }, {"foreground", {}, {}, {}}},
        {[] { NativeEventHandler_RaiseTerminated(); }, {"terminated", {}, {}, {}}},
        {[] { NativeEventHandler_RaiseOnResolved("{\"status\":\"success\"}"); }, {"resolved", {"{\"status\":\"success\"}"}, {}, {}}},
        {[] { NativeEventHandler_RaiseBackButton(); }, {"back", {}, {}, {}}},
        {[] { NativeEventHandler_RaiseConfigChanged("wrongWinSize", 1920, -7); }, {"config", {"wrongWinSize"}, {1920, -7}, {}}},
        {[] { NativeEventHandler_RaiseDeviceTokenChanged("tok-1"); }, {"token", {"tok-1"}, {}, {}}},
        {[] { NativeEventHandler_RaiseGoogleDriveRequestCompleted("id-1", "[\"/a.png\"]"); }, {"driveRequest", {"id-1", "[\"/a.png\"]"}, {}, {}}},
        {[] { NativeEventHandler_RaiseGoogleDriveDownloadCompleted("id-2", ""); }, {"driveDownload", {"id-2", ""}, {}, {}}},
        {[] { NativeEventHandler_RaiseLockScreen(); }, {"lock", {}, {}, {}}},
        {[] { NativeEventHandler_RaiseUnlockScreen(); }, {"unlock", {}, {}, {}}},
        {[] { NativeEventHandler_RaiseOpenDeepLink(nullptr); }, {"deepLink", {"<null>"}, {}, {}}},
    };
}

class NativeEventHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Take follows Reset so that whatever was recorded up to then is thrown away and the test
        // starts with an empty list.
        NativeEventHandler_Reset();
        Take();
    }
    void TearDown() override { NativeEventHandler_Reset(); }
};

TEST_F(NativeEventHandlerTest, EveryEntryReachesItsReceiverWithItsArgumentsOnTheRaisingThread) {
    RegisterAll();
    for (const auto& c : AllRaises()) {
        std::thread::id raiser;
        // A fresh thread for each case makes the raiser differ from the test's thread. The join
        // both makes reading raiser valid and means delivery must have finished by the time the
        // raise returned.
        std::thread thread([&] {
            raiser = std::this_thread::get_id();
            c.raise();
        });
        thread.join();
        auto got = Take();
        // Exactly one event also shows that no other receiver fired. It is an ASSERT because
        // got[0] is read next.
        ASSERT_EQ(got.size(), 1u) << c.expected.entry;
        EXPECT_EQ(got[0].entry, c.expected.entry);
        EXPECT_EQ(got[0].texts, c.expected.texts) << c.expected.entry;
        EXPECT_EQ(got[0].numbers, c.expected.numbers) << c.expected.entry;
        EXPECT_EQ(got[0].thread, raiser) << c.expected.entry;
    }
}

TEST_F(NativeEventHandlerTest, EventsRaisedBeforeRegistrationAreDeliveredInOrderWhenRegistered) {
    NativeEventHandler_RaiseEngineStart("first");
    NativeEventHandler_RaiseEngineStart(nullptr);
    NativeEventHandler_RaiseConfigChanged("a", 1, 2);
    // No receiver is set yet, so the three events must be held rather than delivered.
    EXPECT_TRUE(Take().empty());

    // RegisterAll sets engineStart before config, so the expected order here is both the order of
    // raising and the order of registering.
    RegisterAll();
    auto got = Take();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].texts, std::vector<std::string>{"first"});
    EXPECT_EQ(got[1].texts, std::vector<std::string>{"<null>"});
    EXPECT_EQ(got[2].entry, "config");
    EXPECT_EQ(got[2].numbers, (std::vector<int32_t>{1, 2}));

    // Delivered once: registering again has nothing left to hand over.
    RegisterAll();
    EXPECT_TRUE(Take().empty());
}

TEST_F(NativeEventHandlerTest, UnregisteringWithNullHoldsLaterEvents) {
    RegisterAll();
    SetBackButtonCallback(nullptr);
    NativeEventHandler_RaiseBackButton();
    // The receiver set by RegisterAll must no longer be called; the event waits and goes to the
    // next receiver set below.
    EXPECT_TRUE(Take().empty());
    SetBackButtonCallback([] { Record("back"); });
    EXPECT_EQ(Take().size(), 1u);
}

TEST_F(NativeEventHandlerTest, TextsAreCopiedBeforeTheRaiseReturns) {
    std::string link = "qv://one";
    NativeEventHandler_RaiseOpenDeepLink(link.c_str());
    link.assign("qv://changed-after-raise");
    RegisterAll();
    auto got = Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].texts, std::vector<std::string>{"qv://one"});
}

// A receiver in the shape the application uses: append to the queue, nothing else.
native::CallbackQueue* gQueue = nullptr;
// Needs no lock: entries are added only by queued calls, and those run inside Drain on the test's
// thread.
std::vector<std::pair<std::string, std::thread::id>> gDrained;

TEST_F(NativeEventHandlerTest, ReceiversThatQueueReachTheDrainingThreadInArrivalOrder) {
    native::CallbackQueue queue;
    gQueue = &queue;
    gDrained.clear();
    SetDeviceTokenChangedCallback([](const char* token) {
        // The text comes from a temporary string that dies once the raise statement ends, long
        // before Drain runs, so the queued call must own a copy.
        std::string copy = token;
        gQueue->Post([copy] { gDrained.emplace_back(copy, std::this_thread::get_id()); });
    });

    constexpr int PER_THREAD = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < PER_THREAD; ++i) {
                NativeEventHandler_RaiseDeviceTokenChanged((std::to_string(t) + ":" + std::to_string(i)).c_str());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // All 800 raises are over, yet nothing has run: the receivers only posted.
    EXPECT_TRUE(gDrained.empty());

    EXPECT_EQ(queue.Drain(), 4u * PER_THREAD);
    ASSERT_EQ(gDrained.size(), 4u * PER_THREAD);
    // Threads may interleave freely, so only the order within each one is checked. Token "2:17"
    // gives t = 2 and must match next[2] at 17, which then becomes 18. Reading one digit limits
    // the thread numbers to 0 through 9.
    std::vector<int> next(4, 0);
    for (const auto& [token, thread] : gDrained) {
        EXPECT_EQ(thread, std::this_thread::get_id());
        const int t = token[0] - '0';
        EXPECT_EQ(token.substr(2), std::to_string(next[t]++)) << "per-thread order broken";
    }
    gQueue = nullptr;
}

} // namespace
