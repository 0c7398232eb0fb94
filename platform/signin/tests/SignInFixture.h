/*
 * Builds an in-process host for the sign-in tests: a fixed screen, the view kit, a scene with a
 * main and a modal view, and a log sink. SetUp brings the main view up by stepping frames; a
 * derived fixture then adds its controller, calls SetupViews and, last, OpenPage, so that the
 * bindings exist for the page. Tests call into the page, read the promise id with PromiseOf, step
 * Frames and collect the outcome with Answers. TearDown takes everything apart before the members
 * are destroyed.
 */
#pragma once
// The sign-in controllers on a real main and modal view, the pages as the view kit's fake pages,
// and the log kept for what it must not contain.
#include "host/screen/INativeScreenSize.h"
#include "host/screen/NativeScreenUtils.h"
#include "host/startup/MainView.h"
#include "host/startup/ModalView.h"

#include "engine/FrameStepper.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/Scene.h"
#include "viewkit/FakePage.h"
#include "viewkit/ViewKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qv::test {

// Points equal pixels at scale 1, whichever flag is passed, so sizes expected by tests follow
// directly from 1080 by 1930.
class PhoneScreen : public INativeScreenSize {
public:
    ScreenData GetSize(bool) override {
        ScreenData d;
        d.pointWidth = d.pixelWidth = 1080;
        d.pointHeight = d.pixelHeight = 1930;
        d.scaleFactor = 1.f;
        return d;
    }
};

inline viewkit::ViewKit::Options InProcessPages() {
    viewkit::ViewKit::Options o;
    o.serve = false;
    return o;
}

class SignInFixture : public ::testing::Test {
protected:
    SignInFixture() : kit(InProcessPages()), loop(scene), stepper(loop) {}

    void SetUp() override {
        // The screen provider comes before the views, so a size asked for during their creation is
        // already the fixed one.
        NativeScreenUtils::SetProvider(std::make_unique<PhoneScreen>());
        kit.Start();
        sink = engine::Log::AddSink([this](engine::LogLevel, const std::string& text) {
            // Pairs with the lock in Logged, so a line logged on another thread cannot change the
            // vector during a search.
            std::lock_guard lock(logMutex);
            log.push_back(text);
        });
        mainView = scene.CreateObject("MainView")->AddComponent<MainView>();
        mainView->Init();
        mainView->CreateView("?q=1");
        // The view comes up over several frames. The limit of 20 turns a view that never appears
        // into a failed test instead of an endless loop.
        for (int i = 0; i < 20 && !mainView->viewCreated; ++i) Frame();
        ASSERT_NE(mainView->GetView(), nullptr);
        modalView = scene.CreateObject("ModalView")->AddComponent<ModalView>();
    }
    // The fake pages go first because they were built on the kit, and the sink goes before the
    // vector it writes to. Scene objects are destroyed while loop and kit still exist.
    void TearDown() override {
        modalPage.reset();
        page.reset();
        engine::Log::RemoveSink(sink);
        scene.DestroyAll();
        loop.Quit();
        kit.Shutdown();
        NativeScreenUtils::SetProvider(nullptr);
    }
    // The page, once the controllers are set up on the views.
    void OpenPage() {
        page = std::make_unique<viewkit::FakePage>(kit);
        page->OpenAndUpdate(*mainView->GetView());
        ASSERT_TRUE(page->IsReady());
    }
    void Frame() {
        stepper.Step(1);
        kit.Update();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // The promise id of a call's answer.
    std::int64_t PromiseOf(const viewkit::FakePage::CallResult& result) {
        EXPECT_TRUE(result.error.empty()) << result.error;
        // EXPECT records a failure but does not stop, so this return keeps the parse below away
        // from a failed call's value.
        if (!result.error.empty()) return -1;
        return engine::Json::parse(result.value.get<std::string>()).at("jsPromiseId").get<std::int64_t>();
    }
    // Every answer the page got for a promise: ("_promiseResolved" | "_promiseRejected", data).
    std::vector<std::pair<std::string, engine::Json>> Answers(std::int64_t id) const {
        std::vector<std::pair<std::string, engine::Json>> out;
        for (const auto& e : page->Events()) {
            if (e.name != "_promiseResolved" && e.name != "_promiseRejected") continue;
            // The event's first argument is a string that itself holds JSON, so it is parsed once
            // more to reach id and data.
            const engine::Json payload = engine::Json::parse(e.args.at(0).get<std::string>());
            if (payload.at("id").get<std::int64_t>() == id) out.emplace_back(e.name, payload.at("data"));
        }
        return out;
    }
    bool Logged(const std::string& part) {
        std::lock_guard lock(logMutex);
        for (const std::string& line : log) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    // Declaration order matters: the loop is built on the scene and the stepper on the loop, and
    // members are destroyed in reverse.
    viewkit::ViewKit kit;
    engine::Scene scene;
    engine::Loop loop;
    engine::FrameStepper stepper;
    // The scene holds both components, so these pointers are dead after DestroyAll.
    MainView* mainView = nullptr;
    ModalView* modalView = nullptr;
    std::unique_ptr<viewkit::FakePage> page;
    std::unique_ptr<viewkit::FakePage> modalPage;
    int sink = 0;
    std::mutex logMutex;
    std::vector<std::string> log;
};

} // namespace qv::test
