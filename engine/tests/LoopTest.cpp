/*
 * Drives a Loop frame by frame and compares what the components wrote to a shared Journal with the
 * exact order expected. Recorder components add a line per callback, and their onUpdate hook lets
 * a test act from inside a frame: start routines, destroy objects, post callbacks or quit.
 * Journal::Take returns the lines so far and empties the journal, so setup frames are taken away
 * before the frame of interest. Time is static, and the tests count its frames from 1 for the
 * first frame of a new World.
 */
#include "Recorder.h"

#include "engine/FrameStepper.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/MainThread.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <stdexcept>

using namespace engine;
using namespace enginetest;

namespace {

// Members are destroyed in reverse order, so the stepper and the loop are gone before the scene
// they were built on.
struct World {
    Journal journal; // first: the scene's teardown still writes to it
    Scene scene;
    Loop loop{scene};
    FrameStepper stepper{loop};
};

Routine RecordResumes(Journal* j) {
    for (int i = 0; i < 2; ++i) {
        co_await NextFrame{};
        j->Add("routine:next@" + std::to_string(Time::FrameCount()));
    }
}

Routine RecordEndOfFrame(Journal* j) {
    co_await EndOfFrame{};
    j->Add("routine:endOfFrame@" + std::to_string(Time::FrameCount()));
}

TEST(Loop, FrameRunsItsPhasesInOrder) {
    World w;
    Time::SetFixedDeltaTime(1.f / 30.f);
    Object* o = w.scene.CreateObject("o");
    // Only r is created with true, and only r shows FixedUpdate and the render callbacks in the
    // lines expected below.
    auto* r = o->AddComponent<Recorder>(w.journal, "r", true);
    w.loop.SetRenderCallback([&] { w.journal.Add("render"); });
    w.stepper.Step(); // r starts; its first fixed step comes only once started
    w.journal.Take();

    r->onUpdate = [&](Recorder& self) {
        self.onUpdate = nullptr;
        self.StartRoutine(RecordResumes(&w.journal));
        self.StartRoutine(RecordEndOfFrame(&w.journal));
        MainThread::Post([&] { w.journal.Add("posted"); });
        // Destruction waits for the end of the frame: r still gets LateUpdate and both render
        // callbacks, and its end-of-frame routine runs before OnDisable and OnDestroy. The new
        // object c is awake and enabled at once but starts in the next frame.
        w.scene.Destroy(&self.GetObject());
        w.scene.CreateObject("c")->AddComponent<Recorder>(w.journal, "c");
    };
    w.stepper.Step();
    EXPECT_EQ(w.journal.Take(), (Lines{"r:FixedUpdate", "r:Update", "c:Awake", "c:OnEnable", "r:LateUpdate",
                                       "r:OnPreRender", "render", "r:OnPostRender", "routine:endOfFrame@2",
                                       "r:OnDisable", "r:OnDestroy"}));
    // The destroyed component's routine never resumes; the posted callback runs first next frame.
    w.stepper.Step();
    EXPECT_EQ(w.journal.Take(), (Lines{"posted", "c:Start", "c:Update", "c:LateUpdate", "render"}));
}

TEST(Loop, RoutineStartedInUpdateResumesNextFrameBetweenUpdateAndLateUpdate) {
    World w;
    Object* o = w.scene.CreateObject("o");
    auto* r = o->AddComponent<Recorder>(w.journal, "r");
    w.stepper.Step();
    r->onUpdate = [&](Recorder& self) {
        self.onUpdate = nullptr;
        self.StartRoutine(RecordResumes(&w.journal));
    };
    w.journal.Take();
    // The first step was frame 1, so the routine starts in frame 2 and its two waits end in frames
    // 3 and 4, each time after Update and before LateUpdate.
    w.stepper.Step(3);
    EXPECT_EQ(w.journal.Take(), (Lines{"r:Update", "r:LateUpdate", "r:Update", "routine:next@3", "r:LateUpdate",
                                       "r:Update", "routine:next@4", "r:LateUpdate"}));
}

TEST(Loop, PostedCallbackFromAnotherThreadRunsOnMainThreadNextFrame) {
    World w;
    std::atomic<int> ranOnMain{-1};
    std::int64_t ranInFrame = -1;
    bool postedFromMain = true;
    Worker worker([&] {
        postedFromMain = MainThread::IsMainThread();
        MainThread::Post([&] {
            ranOnMain = MainThread::IsMainThread() ? 1 : 0;
            ranInFrame = Time::FrameCount();
        });
    });
    // Joining first makes sure that the callback is queued and that postedFromMain, a plain bool,
    // can be read without a race.
    worker.Join();
    EXPECT_FALSE(postedFromMain);
    EXPECT_EQ(ranOnMain.load(), -1); // nothing runs until a frame drains the queue
    w.stepper.Step();
    EXPECT_EQ(ranOnMain.load(), 1);
    EXPECT_EQ(ranInFrame, 1);
}

// One row of the table: the fixed step, the frame deltas to feed in, and the number of fixed steps
// expected for each of them.
struct FixedCase {
    float fixed;
    std::vector<float> deltas;
    std::vector<int> stepsPerFrame;
};

class ComponentCounter : public Component {
public:
    int fixedSteps = 0;
    float fixedDelta = 0.f;
    void FixedUpdate() override {
        ++fixedSteps;
        // Inside FixedUpdate, DeltaTime has to report the fixed step and not the frame's delta, so
        // the value is kept for the check at the end.
        fixedDelta = Time::DeltaTime();
    }
};

class LoopFixedSteps : public ::testing::TestWithParam<FixedCase> {};

TEST_P(LoopFixedSteps, AccumulateDeltaAndStepAtMostAFewTimes) {
    const FixedCase& c = GetParam();
    World w;
    Time::SetFixedDeltaTime(c.fixed);
    auto* counter = w.scene.CreateObject("o")->AddComponent<ComponentCounter>();
    w.loop.RunFrame(0.f); // starts it without accumulating time
    counter->fixedSteps = 0;
    std::vector<int> steps;
    for (float d : c.deltas) {
        const int before = counter->fixedSteps;
        w.loop.RunFrame(d);
        steps.push_back(counter->fixedSteps - before);
    }
    EXPECT_EQ(steps, c.stepsPerFrame);
    if (counter->fixedSteps > 0) {
        EXPECT_FLOAT_EQ(counter->fixedDelta, c.fixed);
    }
}

INSTANTIATE_TEST_SUITE_P(Loop, LoopFixedSteps,
                         ::testing::Values(FixedCase{0.02f, {0.05f, 0.05f, 0.05f, 0.05f}, {2, 3, 2, 3}},
                                           FixedCase{0.02f, {0.01f, 0.01f, 0.01f}, {0, 1, 0}},
                                           // a stall: clamped to the maximum delta, then capped
                                           FixedCase{0.02f, {5.f, 0.02f}, {5, 1}},
                                           FixedCase{0.1f, {1.f / 30, 1.f / 30, 1.f / 30}, {0, 0, 1}}));

TEST(Loop, TimeAdvancesByRealOrCaptureStep) {
    World w;
    w.loop.RunFrame(0.25f);
    EXPECT_EQ(Time::FrameCount(), 1);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.25f);
    EXPECT_DOUBLE_EQ(Time::TimeSinceStart(), 0.25);
    Time::SetTimeScale(2.f);
    w.loop.RunFrame(0.1f);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.2f);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.1f);
    Time::SetTimeScale(1.f);
    // With a capture step set, scaled time moves 1/30 per frame whatever delta is passed, so 30
    // frames make 1 second. Realtime still adds the passed deltas: 15 * 0.3 + 15 * 0.001 = 4.515.
    Time::SetCaptureDeltaTime(1.f / 30.f);
    const double before = Time::TimeSinceStart();
    const double realBefore = Time::RealtimeSinceStartup();
    for (int i = 0; i < 30; ++i) w.loop.RunFrame(i % 2 ? 0.3f : 0.001f);
    EXPECT_NEAR(Time::TimeSinceStart() - before, 1.0, 1e-5);
    EXPECT_NEAR(Time::RealtimeSinceStartup() - realBefore, 15 * 0.3 + 15 * 0.001, 1e-4);
    EXPECT_EQ(Time::FrameCount(), 32);
}

TEST(Loop, PauseFocusAndQuitReachTheComponents) {
    World w;
    Object* o = w.scene.CreateObject("o");
    o->AddComponent<Recorder>(w.journal, "a");
    Object* off = w.scene.CreateObject("off");
    off->AddComponent<Recorder>(w.journal, "off");
    // An inactive object gets no Pause or Focus but does get Quit. It was disabled here already,
    // so at teardown it receives OnDestroy without another OnDisable.
    off->SetActive(false);
    w.stepper.Step();
    w.journal.Take();

    w.loop.Pause(true);
    w.loop.Pause(true); // no change: nothing delivered
    w.loop.Focus(false);
    w.loop.Pause(false);
    EXPECT_EQ(w.journal.Take(), (Lines{"a:Pause(true)", "a:Focus(false)", "a:Pause(false)"}));

    // Outside a frame, Quit takes effect at once: every component hears it before the first one is
    // torn down, and the scene ends up empty.
    w.loop.Quit();
    EXPECT_EQ(w.journal.Take(), (Lines{"a:Quit", "off:Quit", "a:OnDisable", "a:OnDestroy", "off:OnDestroy"}));
    EXPECT_TRUE(w.loop.HasQuit());
    EXPECT_EQ(w.scene.ObjectCount(), 0u);
    const auto frames = Time::FrameCount();
    // After quitting, RunFrame does nothing, not even advance the frame count.
    w.loop.RunFrame(0.1f);
    EXPECT_EQ(Time::FrameCount(), frames);
}

TEST(Loop, QuitFromInsideAFrameWaitsForItsEnd) {
    World w;
    auto* r = w.scene.CreateObject("o")->AddComponent<Recorder>(w.journal, "a");
    // Called during Update, Quit is only noted. LateUpdate still runs, and the teardown follows
    // when the frame is over.
    r->onUpdate = [&](Recorder&) { w.loop.Quit(); };
    w.stepper.Step();
    EXPECT_EQ(w.journal.Take(), (Lines{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate", "a:Quit",
                                       "a:OnDisable", "a:OnDestroy"}));
    EXPECT_TRUE(w.loop.HasQuit());
}

TEST(Loop, RunUntilStopsOnFlagFrameCountOrQuit) {
    World w;
    std::atomic<bool> stop{false};
    auto* r = w.scene.CreateObject("o")->AddComponent<Recorder>(w.journal, "a");
    // The result counts the frames of this call alone. Updates reach 4 here, the flag set at
    // update 6 ends the next call after 2 frames, and quitting at update 8 ends the third after 2
    // more. A limit of -1 means no limit.
    EXPECT_EQ(w.loop.RunUntil(stop, 4, 0.0), 4);
    EXPECT_EQ(r->updates, 4);
    r->onUpdate = [&](Recorder& self) {
        if (self.updates == 6) stop = true;
    };
    EXPECT_EQ(w.loop.RunUntil(stop, -1, 0.0), 2);
    // The flag is not cleared by RunUntil, so it has to be reset before the next call.
    stop = false;
    r->onUpdate = [&](Recorder& self) {
        if (self.updates == 8) w.loop.Quit();
    };
    EXPECT_EQ(w.loop.RunUntil(stop, 100, 1000.0), 2);
    EXPECT_TRUE(w.loop.HasQuit());
}

// A recording's frames are not paced to the wall clock: 50 frames at 10 per second would take
// five seconds.
TEST(Loop, RunUntilRunsFramesBackToBackWhileACaptureStepIsSet) {
    World w;
    std::atomic<bool> stop{false};
    auto* r = w.scene.CreateObject("o")->AddComponent<Recorder>(w.journal, "a");
    r->onUpdate = [](Recorder& self) {
        // Pacing comes back once the capture ends.
        if (self.updates == 50) Time::SetCaptureDeltaTime(0.0f);
    };
    Time::SetCaptureDeltaTime(1.f / 30.f);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(w.loop.RunUntil(stop, 50, 10.0), 50);
    // Half of the 5 seconds that paced frames would need, which leaves a slow machine plenty of
    // room.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.5);
    EXPECT_EQ(Time::CaptureDeltaTime(), 0.0f);
    const auto paced = std::chrono::steady_clock::now();
    EXPECT_EQ(w.loop.RunUntil(stop, 3, 10.0), 3);
    // Three frames at 10 per second take about 0.3 seconds, and the bound sits a little below
    // that.
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - paced).count(), 0.25);
}

TEST(Loop, ExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
    World w;
    LogCapture log;
    auto* bad = w.scene.CreateObject("bad")->AddComponent<Recorder>(w.journal, "bad");
    w.scene.CreateObject("good")->AddComponent<Recorder>(w.journal, "good");
    bad->onUpdate = [](Recorder&) { throw std::runtime_error("update failed"); };
    w.stepper.Step(2);
    // A throw does not disable the component: it is updated again in the second frame, which is
    // why two errors are expected below.
    EXPECT_EQ(bad->updates, 2);
    w.journal.Take();
    const auto errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Update of 'bad'"), std::string::npos);
    EXPECT_NE(errors[0].find("update failed"), std::string::npos);
}

} // namespace
