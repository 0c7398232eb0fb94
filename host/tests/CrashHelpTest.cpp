/*
 * Checks the exact text crash reporting writes and what its callbacks receive. The log and
 * breadcrumb callbacks sit in slots shared by the whole process, so the fixture empties them after
 * each test. LogCapture collects the log lines a call writes, which lets a test compare the
 * callback's text with the logged one. Other tests cover how a method name is cut out of a
 * signature and what the reporter logs before and after Start.
 */
#include "host/platform/CrashHelp.h"
#include "host/platform/CrashReporter.h"
#include "host/platform/TracedException.h"

#include "engine/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>

using engine::LogCapture;
using engine::LogLevel;
using qv::CrashHelp;

namespace {

// The slots live for the whole run; every test leaves them empty.
class CrashHelpTest : public ::testing::Test {
protected:
    // Callbacks in these tests capture locals by reference, so one left in its slot would write
    // into the stack frame of a finished test.
    void TearDown() override {
        CrashHelp::SetLogCallback(nullptr);
        CrashHelp::SetBreadcrumbCallback(nullptr);
        // Also runs after tests that did not call Start, so Stop has to accept a reporter that is
        // not running.
        qv::CrashReporter::Stop();
    }
};

struct Reporter {
    std::string Method() { return CrashHelp::LogStack(); }
    // A wrapper of the same name passes its caller's location on.
    static std::string LogStack(std::source_location where = std::source_location::current()) {
        // The default argument is evaluated where the wrapper is called, so where already names
        // ThroughWrapper. Without passing it on, the location would be this function's own.
        return CrashHelp::LogStack(where);
    }
    std::string ThroughWrapper() { return LogStack(); }
    // A wrapper of the same name that does not pass the location on.
    static std::string LogStackOpaque() { return CrashHelp::LogStack(); }
};

std::string LogStack() { return CrashHelp::LogStack(); }

} // namespace

TEST_F(CrashHelpTest, ReportWithoutExceptionOrCallbackWritesOneErrorLine) {
    LogCapture cap;
    CrashHelp::Report("Scene", "load failed");
    ASSERT_EQ(cap.Lines().size(), 1u);
    EXPECT_EQ(cap.Lines()[0], (LogCapture::Line{LogLevel::Error, "[Scene] load failed"}));
    // A null exception adds no system or trace text, and empty strings still leave the brackets
    // and the space.
    CrashHelp::Report("", "", nullptr);
    EXPECT_EQ(cap.Texts(LogLevel::Error).back(), "[] ");
}

TEST_F(CrashHelpTest, ReportWithExceptionAppendsSystemAndTraceForCallbackAndLog) {
    std::string gotClass, gotText;
    const std::exception* gotException = nullptr;
    int calls = 0;
    CrashHelp::SetLogCallback([&](const std::string& c, const std::string& t, const std::exception* e) {
        ++calls;
        gotClass = c;
        gotText = t;
        gotException = e;
    });
    LogCapture cap;
    std::runtime_error error("disk full");
    // This error carries no frames, so its trace falls back to type and message.
    CrashHelp::Report("MathHelp", "saving", error);

    std::string expected = "saving OS: " + CrashHelp::SystemDescription() + " Stacktrace: std::runtime_error: disk full";
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(gotClass, "MathHelp");
    EXPECT_EQ(gotText, expected);
    // Compares addresses: the callback gets the caller's own object, so the pointer is good only
    // while that object lives.
    EXPECT_EQ(gotException, &error);
    EXPECT_EQ(cap.Texts(LogLevel::Error), std::vector<std::string>{"[MathHelp] " + expected});
    EXPECT_EQ(CrashHelp::SystemDescription().rfind("Linux ", 0), 0u);
}

TEST_F(CrashHelpTest, ReportFromCatchAllHandlesStandardAndOtherExceptions) {
    // These pointers outlive the handlers that held the exceptions, so they are only tested for
    // null and not followed.
    std::vector<const std::exception*> seen;
    CrashHelp::SetLogCallback([&](const std::string&, const std::string&, const std::exception* e) { seen.push_back(e); });
    LogCapture cap;
    try {
        throw std::logic_error("bad");
    } catch (...) {
        CrashHelp::Report("A", "t", std::current_exception());
    }
    try {
        throw 42;
    } catch (...) {
        CrashHelp::Report("B", "t", std::current_exception());
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0], nullptr);
    // An int is not a std::exception, so the callback gets null and the logged line stays at the
    // bare text.
    EXPECT_EQ(seen[1], nullptr);
    auto errors = cap.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Stacktrace: std::logic_error: bad"), std::string::npos);
    EXPECT_EQ(errors[1], "[B] t");
}

TEST_F(CrashHelpTest, TracedExceptionCarriesFrames) {
    try {
        throw qv::TracedException("boom");
    } catch (const std::exception& e) {
        std::string trace = CrashHelp::StackTraceOf(e);
        // With frames present, the trace starts directly with a frame line and leaves the message
        // out.
        EXPECT_EQ(trace.rfind("  at ", 0), 0u) << trace;
        EXPECT_EQ(trace.find("boom"), std::string::npos);
        EXPECT_EQ(trace.find(".cpp"), std::string::npos); // no file or line information
    }
}

TEST_F(CrashHelpTest, NewLogCallbackReplacesTheOld) {
    int first = 0, second = 0;
    CrashHelp::SetLogCallback([&](auto&, auto&, auto) { ++first; });
    CrashHelp::SetLogCallback([&](auto&, auto&, auto) { ++second; });
    LogCapture cap;
    CrashHelp::Report("X", "y");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(CrashHelpTest, ThrowingCallbackPropagatesToTheCaller) {
    CrashHelp::SetLogCallback([](auto&, auto&, auto) { throw std::runtime_error("reporter down"); });
    LogCapture cap;
    // Report lets the callback's exception through, so calling it from a noexcept function with
    // such a callback would end the program.
    EXPECT_THROW(CrashHelp::Report("X", "y"), std::runtime_error);
}

TEST_F(CrashHelpTest, BreadcrumbIsLoggedWithOrWithoutCallback) {
    LogCapture cap;
    CrashHelp::LeaveBreadcrumb("opened editor");
    std::vector<std::string> got;
    // Set after the first breadcrumb, which is not replayed: got receives only the second.
    CrashHelp::SetBreadcrumbCallback([&](const std::string& m) { got.push_back(m); });
    CrashHelp::LeaveBreadcrumb("saved");
    EXPECT_EQ(cap.Texts(LogLevel::Info), (std::vector<std::string>{"(Breadcrumb)[opened editor]", "(Breadcrumb)[saved]"}));
    EXPECT_EQ(got, std::vector<std::string>{"saved"});
}

TEST_F(CrashHelpTest, LogStackNamesTheCallerOutsideLogStack) {
    Reporter r;
    EXPECT_EQ(r.Method(), "Reporter::Method");
    EXPECT_EQ(r.ThroughWrapper(), "Reporter::ThroughWrapper");
    EXPECT_EQ(LogStack(), ""); // a free function named LogStack is all the location shows
    EXPECT_EQ(Reporter::LogStackOpaque(), "Reporter::LogStackOpaque");
}

TEST_F(CrashHelpTest, MethodNameFromSignatures) {
    // The expected name is the innermost scope plus the function in front of its parameter list.
    // For Grid, the return type with its inner spaces is skipped, qv::a is dropped and the part
    // from const on is cut, leaving Grid<T>::Cells. A function without a scope keeps the
    // separator, and a lambda is named after the function around it.
    struct Case {
        const char* signature;
        const char* name;
    } cases[] = {
        {"void qv::Scene::Load(int)", "Scene::Load"},
        {"static std::string qv::CrashHelp::LogStack(std::source_location)", "CrashHelp::LogStack"},
        {"std::vector<std::pair<int, int> > qv::a::Grid<T>::Cells() const [with T = float]", "Grid<T>::Cells"},
        {"qv::Scene::Scene()", "Scene::Scene"},
        {"void qv::Scene::Play()::<lambda(int)>", "Scene::Play"},
        {"int main()", "::main"},
        {"void Outer::Inner::Run() &&", "Inner::Run"},
        {"void qv::{anonymous}::Helper(const std::function<void(int)>&)", "{anonymous}::Helper"},
    };
    for (auto& c : cases) EXPECT_EQ(CrashHelp::MethodName(c.signature), c.name) << c.signature;
}

TEST_F(CrashHelpTest, CrashReporterLogsNotifyButNeverItsKey) {
    LogCapture cap;
    // Comes before Start, so it is discarded and must not appear once the reporter runs either.
    qv::CrashReporter::Notify("Early", "dropped", std::nullopt);
    qv::CrashReporter::Start("secret-project-key");
    qv::CrashReporter::Notify("Scene", "load failed", std::string("  at f\n"));
    qv::CrashReporter::LeaveBreadcrumb("crumb");
    EXPECT_FALSE(cap.Contains("secret-project-key"));
    EXPECT_FALSE(cap.Contains("dropped"));
    EXPECT_TRUE(cap.Contains("Scene: load failed\n  at f"));
    EXPECT_TRUE(cap.Contains("crumb"));
    EXPECT_TRUE(cap.Texts(LogLevel::Error).empty()); // CrashHelp writes the one error line
}
