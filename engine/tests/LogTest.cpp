/*
 * Checks that a LogCapture records lines whichever thread logs them, and that nested captures each
 * record until destroyed.
 */
#include "engine/Log.h"

#include <gtest/gtest.h>
#include <thread>

using namespace engine;

TEST(Log, CaptureSeesLinesFromAnyThread) {
    LogCapture cap;
    Log::Info("one");
    std::thread([] { Log::Error("two"); }).join();
    auto lines = cap.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (LogCapture::Line{LogLevel::Info, "one"}));
    EXPECT_EQ(lines[1], (LogCapture::Line{LogLevel::Error, "two"}));
    EXPECT_EQ(cap.Texts(LogLevel::Error), std::vector<std::string>{"two"});
}

TEST(Log, CaptureStopsWhenDestroyed) {
    LogCapture outer;
    { LogCapture inner; Log::Info("a"); EXPECT_TRUE(inner.Contains("a")); }
    Log::Info("b");
    // Two lines, since the inner capture did not keep "a" from the outer one.
    EXPECT_EQ(outer.Lines().size(), 2u);
}
