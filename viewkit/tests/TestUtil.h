/*
 * Steps a ViewKit from the test's own thread: a helper calls Update until a condition holds, and a
 * gtest fixture starts a kit with serve off, creates one view and lets a test open a fake page on
 * it.
 */
#pragma once
#include "viewkit/FakePage.h"
#include "viewkit/ViewKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace viewkit::testing {

// Tests done before the clock, so a condition that already holds returns true without an Update,
// even with a zero timeout.
inline bool PumpUntil(ViewKit& kit, const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        kit.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A started in-process kit with one view on a page and a fake page ready for bindings.
struct PageFixture : ::testing::Test {
    explicit PageFixture(ViewKit::Options options = InProcess()) : kit(options) {}

    static ViewKit::Options InProcess()
    {
        ViewKit::Options o;
        o.serve = false;
        return o;
    }

    void SetUp() override
    {
        ASSERT_TRUE(kit.Start());
        kit.Update();
        ViewSettings s;
        s.page = "qvui://UserInterface/index.html";
        view = kit.CreateView(s, listener);
        ASSERT_NE(view, nullptr);
        kit.Update();
    }

    // Opens the page; bind is run as the program's ready-for-bindings handler.
    void OpenPage(std::function<void(View&)> bind)
    {
        // Subscribed before the page opens, so the handler is in place when bindings are
        // requested; view is read when it fires.
        listener.ReadyForBindings.Subscribe([this, bind](std::int64_t, const std::string&, bool) { bind(*view); });
        page.OpenAndUpdate(*view);
        ASSERT_TRUE(page.IsReady());
    }

    // Declared first, so it exists before page is built from it and is destroyed after page and
    // listener.
    ViewKit kit;
    ViewListener listener{1024, 512};
    View* view = nullptr;
    FakePage page{kit};
};

} // namespace viewkit::testing
