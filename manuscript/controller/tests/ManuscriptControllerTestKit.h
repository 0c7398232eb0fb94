/*
 * Drives the controller the way a page does: a test sends a named call with JSON arguments, runs
 * frames, and reads the answer from the events the page received. Calls that answer with a promise
 * return just its id; the result follows as a resolved or rejected event, which Settle waits for
 * and AtOnce expects to find already there. Time moves with the frames, so nothing progresses
 * unless a test steps them. Save paths and service providers are global, which is why SetUp points
 * them at this fixture and TearDown takes them back.
 */
#pragma once
// The manuscript controller on a scene with the main view, a fake page bound to it, the two
// subtitle drawers and a library over a temporary save folder. Instruction kinds are timed stand-
// ins, and the loop's render advances the playback clock.
#include "manuscript/tests/TimelineTestKit.h"

#include "manuscript/ManuscriptManager.h"
#include "manuscript/controller/ManuscriptController.h"

#include "engine/Camera.h"
#include "engine/FrameStepper.h"
#include "engine/TextWidget.h"
#include "engine/Loop.h"
#include "engine/Scene.h"
#include "host/events/ApplicationEventHandler.h"
#include "host/startup/ApplicationEventServiceProvider.h"
#include "host/files/FilePaths.h"
#include "host/startup/ManuscriptService.h"
#include "host/startup/MainView.h"
#include "render/OverlaySubtitleDrawer.h"
#include "render/Watermark.h"
#include "viewkit/FakePage.h"
#include "viewkit/ViewKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

namespace qv::test {

inline viewkit::ViewKit::Options NoServer() {
    viewkit::ViewKit::Options o;
    o.serve = false;
    return o;
}

// "resolved", "rejected" or "pending", and the data of the answer.
struct Outcome {
    // Settle and AtOnce can also put "no promise: " here, followed by the value and error of the
    // call, so a failed comparison prints what came back instead.
    std::string kind;
    engine::Json data;
};

class ControllerWorld : public ::testing::Test {
protected:
    ControllerWorld() : kit(NoServer()), loop(scene), stepper(loop) {}

    void SetUp() override {
        // A fresh GUID gives every test its own folder, so libraries left by other tests or
        // parallel runs are not listed.
        root = std::filesystem::temp_directory_path() / ("mctl-" + engine::Guid::NewGuid().ToString('N'));
        std::filesystem::create_directories(root);
        FilePaths::SetPersistentDataPath(root.string());
        FilePaths::SetApplicationSavePath(root.string());
        FilePaths::SetTemporaryCachePath((root / "cache").string());
        kit.Start();
        ApplicationEventServiceProvider::ProvideApplicationEventService(&hub);
        for (const char* type : {"scene", "dialogue"}) {
            kinds.Register(type, [this, type](engine::Object& o) { return o.AddComponent<TimedInstruction>(type, &journal); });
        }
        ITimelineActionFactory::Provide(&factory);
        InstructionTrack::SetPreviewCamera(&previewCamera);
        // Playback reads RenderTime, and this is what moves it on by the length of each step.
        // Without it a playing manuscript would never reach its end.
        loop.SetRenderCallback([this] { RenderTime::UpdateCurrentTimeMS(stepper.Delta()); });

        watermark = Watermark::CreateIn(scene);
        overlay = scene.CreateObject(ManuscriptController::OVERLAY_SUBTITLES)->AddComponent<OverlaySubtitleDrawer>();
        view = scene.CreateObject("MainView")->AddComponent<MainView>();
        view->Init();
        view->CreateView("?q=1");
        // The view is created over some frames, so it gets up to ten and the loop stops as soon as
        // it is there.
        for (int i = 0; i < 10 && !view->viewCreated; ++i) Frames(1);
        ASSERT_NE(view->GetView(), nullptr);

        controller = scene.CreateObject("UICamera")->AddComponent<ManuscriptController>();
        Frames(1);
        controller->SetupViews(view, nullptr);
        page = std::make_unique<viewkit::FakePage>(kit);
        page->OpenAndUpdate(*view->GetView());
        Frames(1);
        manager = controller->GetManuscriptManager();
        ASSERT_NE(manager, nullptr);
        // The library lists the save folder once, as the library screen does first.
        ASSERT_EQ(Settle(Call("GetManuscripts", {0})).kind, "resolved");
    }

    void TearDown() override {
        // The order matters: the page goes first, then the controller, with one frame to carry out
        // its destruction while the services are still provided. After that the globals are
        // cleared, since they point at members of this fixture.
        page.reset();
        scene.Destroy(&controller->GetObject());
        Frames(1);
        ManuscriptController::SetMicPermissionRequest(nullptr);
        ApplicationEventServiceProvider::ProvideApplicationEventService(nullptr);
        ITimelineActionFactory::Provide(nullptr);
        InstructionTrack::SetPreviewCamera(nullptr);
        loop.Quit();
        kit.Shutdown();
        FilePaths::SetPersistentDataPath("");
        FilePaths::SetApplicationSavePath("");
        FilePaths::SetTemporaryCachePath("");
        // With an error code remove_all does not throw, so a file still in use cannot fail a test
        // that has passed.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            stepper.Step(1);
            kit.Update();
        }
    }
    // Gives up only after the frames and half a minute have both passed: workers behind a
    // routine run in real time.
    template <class F>
    bool Until(F done, int frames = 2000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The two limits are joined by "or": 2000 quick frames that take two seconds do not end
        // the wait, which goes on to the 30 second mark. The condition is tested before the first
        // frame, so one that already holds costs no frames.
        for (int i = 0; i < frames || std::chrono::steady_clock::now() < deadline; ++i) {
            if (done()) return true;
            Frames(1);
            // Short waits run at full speed. After some twenty frames a pause of a millisecond
            // gives worker threads time to finish.
            if (i > 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    viewkit::FakePage::CallResult Call(const std::string& name, engine::Json args = engine::Json::array()) {
        return page->Call(name, std::move(args));
    }
    static std::int64_t PromiseId(const viewkit::FakePage::CallResult& result) {
        if (!result.value.is_string()) return -1;
        // Parsing is told not to throw, so a plain text answer such as "" gives -1 like any other
        // value without a promise id.
        const engine::Json answer = engine::Json::parse(result.value.get<std::string>(), nullptr, false);
        return answer.is_object() && answer.contains("jsPromiseId") ? answer["jsPromiseId"].get<std::int64_t>() : -1;
    }
    // The answer the page has received so far for the promise.
    Outcome Answer(std::int64_t id) const {
        // Answers stay among the page's events, so the same promise can be asked about again until
        // the events are cleared.
        for (const char* kind : {"_promiseResolved", "_promiseRejected"}) {
            for (const auto& e : page->EventsNamed(kind)) {
                const engine::Json payload = engine::Json::parse(e.args.at(0).get<std::string>());
                if (payload["id"] == id) return {kind == std::string("_promiseResolved") ? "resolved" : "rejected", payload["data"]};
            }
        }
        return {"pending", nullptr};
    }
    // Runs frames until the promise of the call's answer has been settled.
    Outcome Settle(const viewkit::FakePage::CallResult& result, int frames = 2000) {
        const std::int64_t id = PromiseId(result);
        if (id < 0) return {"no promise: " + result.value.dump() + " " + result.error, nullptr};
        // The result of the wait is not looked at: on a timeout Answer returns "pending", which
        // the caller's check on the kind then reports.
        Until([&] { return Answer(id).kind != "pending"; }, frames);
        return Answer(id);
    }
    // The answer already there when the call returned.
    Outcome AtOnce(const viewkit::FakePage::CallResult& result) {
        const std::int64_t id = PromiseId(result);
        if (id < 0) return {"no promise: " + result.value.dump() + " " + result.error, nullptr};
        return Answer(id);
    }

    // A manuscript made through the page, with the stand-in kinds.
    std::string Create(const std::string& name, const engine::Json& instructions) {
        const Outcome made = AtOnce(Call("AddManuscriptFromTemplate", {name, "{}", instructions.dump()}));
        EXPECT_EQ(made.kind, "resolved") << made.data.dump();
        const std::string id = made.data.value("id", "");
        // Has to happen before the manuscript is opened, so that its timeline is built from the
        // timed kinds that Names relies on.
        if (Manuscript* m = manager->GetManuscript(id)) m->SetInstructionKinds(&kinds);
        return id;
    }
    // A manuscript of a scene and two lines, open in the editor.
    std::string CreateAndOpen() {
        // Three entries of 200 give a timeline of 600, starting at 0, 200 and 400. Several tests
        // depend on these labels and numbers.
        const std::string id = Create("Film", engine::Json::array({Entry("scene", "s", 200), Entry("dialogue", "a", 200),
                                                                   Entry("dialogue", "b", 200)}));
        const Outcome opened = Settle(Call("OpenManuscript", {id}));
        EXPECT_EQ(opened.kind, "resolved") << opened.data.dump();
        EXPECT_TRUE(Until([&] { return StateName() == "EditState"; })) << StateName();
        return id;
    }
    std::string StateName() const {
        ManuscriptBaseState* state = controller->CurrentState();
        return state ? ManuscriptStateName(state->GetState()) : "none";
    }
    // The labels of the active manuscript's timeline, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        Manuscript* m = manager->GetActiveManuscript();
        if (!m) return names;
        for (std::int32_t i = 0; i < m->TrackLength(); ++i) {
            PlayableContainerPtr cell = m->GetPlayableContainerAtIndex(i);
            // The unchecked cast holds because the registry set in Create builds nothing but
            // TimedInstruction. An index without a cell is listed as "-", so positions are kept.
            names.push_back(cell ? static_cast<TimedInstruction*>(cell->instruction.Get())->Label() : "-");
        }
        return names;
    }

    std::filesystem::path root;
    viewkit::ViewKit kit;
    // Members are built in this order: the loop takes the scene and the stepper takes the loop, so
    // these three must not be rearranged.
    engine::Scene scene;
    engine::Loop loop;
    engine::FrameStepper stepper;
    ApplicationEventHandler hub;
    Journal journal;
    JournalFactory factory{&journal};
    NullPreviewCamera previewCamera;
    InstructionKindRegistry kinds;
    // The scene owns the objects behind these component pointers, so the fixture never deletes
    // them directly.
    Watermark* watermark = nullptr;
    OverlaySubtitleDrawer* overlay = nullptr;
    MainView* view = nullptr;
    ManuscriptController* controller = nullptr;
    ManuscriptManager* manager = nullptr;
    std::unique_ptr<viewkit::FakePage> page;
};

} // namespace qv::test
