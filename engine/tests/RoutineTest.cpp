/*
 * Runs coroutines on a scene and frame loop and checks on which frame each resumes, in what order
 * nested ones run and when their frames are destroyed. A test starts a routine on a component,
 * which runs the first step at once, then steps the loop; the routine notes the frame count in a
 * vector or Journal that the test compares as a whole. Frame 0 is the time before the first step,
 * so a noted n means the nth frame. Later tests step inner routines by hand, throw from them, and
 * stop them by handle, through their owner or from within.
 */
#include "Recorder.h"

#include "engine/FrameStepper.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace engine;
using namespace enginetest;

namespace {

// Members are initialized in the order written, and each needs the ones above it: the loop takes
// the scene, the stepper the loop, and the host its object. Changing the order would use members
// before they exist.
struct World {
    Scene scene;
    Loop loop{scene};
    FrameStepper stepper{loop};
    Object* object = scene.CreateObject("host");
    Component* host = object->AddComponent<Component>();
};

std::int64_t Frame() { return Time::FrameCount(); }

// Notes the frame on entry and again after the wait. The coroutine keeps only the pointer, so the
// vector must outlive the steps taken.
Routine WaitFrames(int n, std::vector<std::int64_t>* resumed) {
    resumed->push_back(Frame());
    co_await Frames(n);
    resumed->push_back(Frame());
}

TEST(Routine, FirstStepRunsWhenStarted) {
    World w;
    std::vector<std::int64_t> resumed;
    w.host->StartRoutine(WaitFrames(3, &resumed));
    EXPECT_EQ(resumed, (std::vector<std::int64_t>{0}));
}

TEST(Routine, FramesThreeResumesOnTheThirdFrame) {
    World w;
    std::vector<std::int64_t> resumed;
    const RoutineHandle h = w.host->StartRoutine(WaitFrames(3, &resumed));
    w.stepper.Step(2);
    EXPECT_EQ(resumed.size(), 1u);
    EXPECT_TRUE(w.host->IsRoutineRunning(h));
    w.stepper.Step();
    EXPECT_EQ(resumed, (std::vector<std::int64_t>{0, 3}));
    EXPECT_FALSE(w.host->IsRoutineRunning(h));
}

// The frame in which the routine starts does not count, even though Update runs in the middle of
// it: begun in frame 2, it waits through 3 and 4 and resumes in 5.
TEST(Routine, StartedInUpdateCountsFramesFromTheNextOne) {
    Journal journal;
    World w;
    std::vector<std::int64_t> resumed;
    auto* r = w.object->AddComponent<Recorder>(journal, "r");
    w.stepper.Step(); // frame 1: r started
    r->onUpdate = [&](Recorder& self) {
        self.onUpdate = nullptr;
        self.StartRoutine(WaitFrames(3, &resumed));
    };
    w.stepper.Step(4); // started in frame 2
    EXPECT_EQ(resumed, (std::vector<std::int64_t>{2, 5}));
}

Routine WaitSeconds(double s, std::vector<std::int64_t>* resumed) {
    co_await Seconds(s);
    resumed->push_back(Frame());
}

Routine WaitRealtime(double s, std::vector<std::int64_t>* resumed) {
    co_await SecondsRealtime(s);
    resumed->push_back(Frame());
}

struct SecondsCase {
    float delta;
    float timeScale;
    double seconds;
    bool realtime;
    std::int64_t frame;
};

class RoutineSeconds : public ::testing::TestWithParam<SecondsCase> {};

// The noted frame is the first whose summed time reaches the wait. With a delta of 0.1 a wait of
// 0.25 passes 0.1 and 0.2 and ends at 0.3, in frame 3; a time scale of 0.5 halves each delta, so
// 0.5 seconds take 10 frames. Real time goes on at scale 0.
TEST_P(RoutineSeconds, ResumeOnTheFrameThatReachesTheTime) {
    const SecondsCase& c = GetParam();
    World w;
    Time::SetTimeScale(c.timeScale);
    std::vector<std::int64_t> resumed;
    w.host->StartRoutine(c.realtime ? WaitRealtime(c.seconds, &resumed) : WaitSeconds(c.seconds, &resumed));
    w.stepper.SetDelta(c.delta);
    // The limit of 200 frames makes a wait that never ends fail the comparison instead of hanging
    // the test.
    for (int i = 0; i < 200 && resumed.empty(); ++i) w.stepper.Step();
    EXPECT_EQ(resumed, (std::vector<std::int64_t>{c.frame}));
}

// Fifty float deltas of 0.02 have to count as a full second in spite of rounding, or the routine
// would resume in frame 51. A wait of 0 seconds still takes one frame.
INSTANTIATE_TEST_SUITE_P(Routine, RoutineSeconds,
                         ::testing::Values(SecondsCase{1.f / 30.f, 1.f, 0.5, false, 15},
                                           SecondsCase{1.f / 30.f, 1.f, 1.0, false, 30},
                                           SecondsCase{0.1f, 1.f, 0.25, false, 3},
                                           SecondsCase{0.02f, 1.f, 1.0, false, 50},
                                           SecondsCase{0.1f, 0.5f, 0.5, false, 10},
                                           SecondsCase{0.1f, 0.f, 0.3, true, 3},
                                           SecondsCase{0.05f, 1.f, 0.0, false, 1}));

// The capture delta replaces whatever RunFrame is given. Nineteen frames make 0.95 seconds, though
// the 0.5 passed in would have reached a second after two; the last frame adds a full 0.05 despite
// its 0.001.
TEST(Routine, CaptureStepDrivesSecondsRegardlessOfRealTime) {
    World w;
    Time::SetCaptureDeltaTime(1.f / 20.f);
    std::vector<std::int64_t> resumed;
    w.host->StartRoutine(WaitSeconds(1.0, &resumed));
    for (int i = 0; i < 19; ++i) w.loop.RunFrame(0.5f);
    EXPECT_TRUE(resumed.empty());
    w.loop.RunFrame(0.001f);
    EXPECT_EQ(resumed, (std::vector<std::int64_t>{20}));
}

// Both branches wait for the same thing, as While gets the negated flag. The flag comes by pointer
// so that the test can change it during the wait.
Routine WaitFlag(const bool* flag, bool until, std::vector<std::int64_t>* resumed) {
    if (until) {
        co_await Until([flag] { return *flag; });
    } else {
        co_await While([flag] { return !*flag; });
    }
    resumed->push_back(Frame());
}

TEST(Routine, UntilAndWhileCheckOncePerFrame) {
    for (bool until : {true, false}) {
        World w;
        bool flag = false;
        std::vector<std::int64_t> resumed;
        w.host->StartRoutine(WaitFlag(&flag, until, &resumed));
        w.stepper.Step(3);
        EXPECT_TRUE(resumed.empty());
        flag = true;
        w.stepper.Step(2);
        EXPECT_EQ(resumed, (std::vector<std::int64_t>{4})) << (until ? "Until" : "While");
    }
}

// The condition is not looked at when the wait begins, but first in the next frame.
TEST(Routine, UntilAlreadyTrueStillWaitsOneFrame) {
    World w;
    bool flag = true;
    std::vector<std::int64_t> resumed;
    w.host->StartRoutine(WaitFlag(&flag, true, &resumed));
    EXPECT_TRUE(resumed.empty());
    w.stepper.Step();
    EXPECT_EQ(resumed, (std::vector<std::int64_t>{1}));
}

Routine Child(Journal* j, int frames) {
    j->Add("child:begin@" + std::to_string(Frame()));
    co_await Frames(frames);
    j->Add("child:end@" + std::to_string(Frame()));
}

Routine Parent(Journal* j) {
    j->Add("parent:begin@" + std::to_string(Frame()));
    co_await Child(j, 2);
    j->Add("parent:after@" + std::to_string(Frame()));
    co_await Child(j, 0); // finishes in its first step: no wait at all
    j->Add("parent:end@" + std::to_string(Frame()));
}

// Parent and child share one step: in frame 2 the child ends, the parent goes on, and the second
// child begins and ends, all without a frame between. Frames(0) thus does not suspend for a frame,
// unlike Seconds(0).
TEST(Routine, CoAwaitRunsANestedRoutineToCompletion) {
    World w;
    Journal j;
    w.host->StartRoutine(Parent(&j));
    EXPECT_EQ(j.Take(), (Lines{"parent:begin@0", "child:begin@0"}));
    w.stepper.Step();
    EXPECT_EQ(j.Take(), Lines{});
    w.stepper.Step();
    EXPECT_EQ(j.Take(), (Lines{"child:end@2", "parent:after@2", "child:begin@2", "child:end@2", "parent:end@2"}));
}

Routine Throwing(Journal* j) {
    j->Add("throwing:begin");
    co_await NextFrame{};
    throw std::runtime_error("broken child");
}

Routine Catching(Journal* j) {
    try {
        co_await Throwing(j);
    } catch (const std::runtime_error& e) {
        j->Add(std::string("caught:") + e.what() + "@" + std::to_string(Frame()));
    }
    // Waits after the handler because C++ does not allow co_await inside a catch block.
    co_await NextFrame{};
    j->Add("catching:end@" + std::to_string(Frame()));
}

// An exception caught by the awaiting routine counts as handled, so nothing is logged.
TEST(Routine, NestedExceptionReachesTheAwaitingRoutine) {
    World w;
    Journal j;
    LogCapture log;
    w.host->StartRoutine(Catching(&j));
    w.stepper.Step(2);
    EXPECT_EQ(j.Take(), (Lines{"throwing:begin", "caught:broken child@1", "catching:end@2"}));
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

Routine Inner(Journal* j) {
    for (int i = 0; i < 3; ++i) {
        j->Add("inner:" + std::to_string(i) + "@" + std::to_string(Frame()));
        co_await NextFrame{};
    }
    co_await Frames(2); // counted in the outer routine's steps
    j->Add("inner:done@" + std::to_string(Frame()));
}

Routine Outer(Journal* j) {
    Routine inner = Inner(j);
    while (inner.Step()) {
        j->Add("outer:stepped@" + std::to_string(Frame()));
        co_await NextFrame{};
    }
    j->Add("outer:done@" + std::to_string(Frame()) + (inner.Done() ? " inner done" : ""));
}

// Step respects the inner routine's waits and returns true while it is unfinished. Frames(2) is
// reached in frame 3, so the calls in frames 3 and 4 only pass the time, and the one in frame 5
// finishes it.
TEST(Routine, StepsAnInnerRoutineByHandOncePerFrame) {
    World w;
    Journal j;
    w.host->StartRoutine(Outer(&j));
    w.stepper.Step(5);
    EXPECT_EQ(j.Take(), (Lines{"inner:0@0", "outer:stepped@0", "inner:1@1", "outer:stepped@1", "inner:2@2",
                               "outer:stepped@2", "outer:stepped@3", "outer:stepped@4", "inner:done@5",
                               "outer:done@5 inner done"}));
}

Routine LongWaits(Journal* j, bool* never) {
    j->Add("wait:begin@" + std::to_string(Frame()));
    co_await Seconds(2);
    j->Add("wait:seconds@" + std::to_string(Frame()));
    co_await Until([never] { return *never; });
    j->Add("wait:until@" + std::to_string(Frame()));
    co_await Child(j, 5); // the nested routine is advanced one step per frame too
    j->Add("wait:end@" + std::to_string(Frame()));
}

Routine Stepping(Journal* j, bool* never) {
    Routine inner = LongWaits(j, never);
    while (inner.Advance()) co_await NextFrame{};
    j->Add("stepping:done@" + std::to_string(Frame()));
}

// Advance resumes the inner routine whatever it waits for, so the two seconds take one frame and
// Until passes with its flag still false. The call in frame 3 ends both the child and LongWaits
// and returns false, which ends the outer loop as well.
TEST(Routine, AdvanceTakesOneStepPerFrameWhateverTheInnerRoutineWaitsFor) {
    World w;
    Journal j;
    bool never = false;
    w.host->StartRoutine(Stepping(&j, &never));
    w.stepper.Step(4);
    EXPECT_EQ(j.Take(), (Lines{"wait:begin@0", "wait:seconds@1", "wait:until@2", "child:begin@2", "child:end@3",
                               "wait:end@3", "stepping:done@3"}));
}

// StepEachFrame gives the same timing as the loop written by hand in Stepping.
TEST(Routine, StepEachFrameIgnoresTheWaitsOfWhatItRuns) {
    World w;
    Journal j;
    bool never = false;
    w.host->StartRoutine(StepEachFrame(LongWaits(&j, &never)));
    w.stepper.Step(3);
    EXPECT_EQ(j.Take(), (Lines{"wait:begin@0", "wait:seconds@1", "wait:until@2", "child:begin@2", "child:end@3",
                               "wait:end@3"}));
}

// No scene or loop is needed to drive a routine by hand. The first call runs up to NextFrame, the
// second gets the exception; after that the routine is done and further calls return false.
TEST(Routine, AdvanceRethrowsOnceAndThenIsDone) {
    Journal j;
    Routine r = Throwing(&j);
    EXPECT_TRUE(r.Advance());
    EXPECT_THROW(r.Advance(), std::runtime_error);
    EXPECT_TRUE(r.Done());
    EXPECT_FALSE(r.Advance());
}

TEST(Routine, StepRethrowsOnceAndThenIsDone) {
    World w;
    Journal j;
    Routine r = Throwing(&j);
    // Calling a coroutine function runs none of its body; that starts with the first Step.
    EXPECT_FALSE(r.Started());
    EXPECT_TRUE(r.Step());
    // No frame passes between the two calls, so NextFrame is satisfied by the next Step rather
    // than by the frame counter.
    EXPECT_THROW(r.Step(), std::runtime_error);
    EXPECT_TRUE(r.Done());
    EXPECT_FALSE(r.Step());
}

// Lives as a local inside a coroutine, so its destructor reports the moment the coroutine's frame
// is destroyed.
struct Guard {
    bool* destroyed;
    ~Guard() { *destroyed = true; }
};

// Never finishes by itself, so a set flag proves that the routine was destroyed from outside.
Routine Guarded(bool* destroyed, int* resumes) {
    Guard g{destroyed};
    for (;;) {
        co_await Seconds(10);
        ++*resumes;
    }
}

TEST(Routine, StopRoutineMidWaitDestroysItsFrame) {
    World w;
    bool destroyed = false;
    int resumes = 0;
    const RoutineHandle h = w.host->StartRoutine(Guarded(&destroyed, &resumes));
    w.stepper.Step(3);
    EXPECT_TRUE(w.host->IsRoutineRunning(h));
    w.host->StopRoutine(h);
    // Checked before another step is taken: StopRoutine destroys a suspended routine within the
    // call.
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(w.host->IsRoutineRunning(h));
    w.stepper.Step(400);
    EXPECT_EQ(resumes, 0);
}

TEST(Routine, StopAllRoutinesStopsOnlyThatComponent) {
    World w;
    Component* other = w.object->AddComponent<Component>();
    bool d1 = false, d2 = false, d3 = false;
    int r1 = 0, r2 = 0, r3 = 0;
    w.host->StartRoutine(Guarded(&d1, &r1));
    w.host->StartRoutine(Guarded(&d2, &r2));
    other->StartRoutine(Guarded(&d3, &r3));
    w.host->StopAllRoutines();
    EXPECT_TRUE(d1 && d2);
    EXPECT_FALSE(d3);
    // The count covers the whole scene, so the one left is the other component's, although it sits
    // on the same object.
    EXPECT_EQ(w.scene.Routines().RunningCount(), 1u);
}

Routine Failing(Journal* j) {
    j->Add("failing:begin");
    co_await NextFrame{};
    throw std::runtime_error("boom");
}

Routine Ticking(Journal* j) {
    for (;;) {
        co_await NextFrame{};
        j->Add("tick@" + std::to_string(Frame()));
    }
}

// The ticking routine starts after the failing one and must still run in the frame where that one
// throws. The single error has to hold both the exception's text and "host", the name of the
// object.
TEST(Routine, ExceptionIsLoggedAndEndsOnlyThatRoutine) {
    World w;
    Journal j;
    LogCapture log;
    const RoutineHandle failing = w.host->StartRoutine(Failing(&j));
    w.host->StartRoutine(Ticking(&j));
    w.stepper.Step(2);
    EXPECT_EQ(j.Take(), (Lines{"failing:begin", "tick@1", "tick@2"}));
    EXPECT_FALSE(w.host->IsRoutineRunning(failing));
    const auto errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("boom"), std::string::npos);
    EXPECT_NE(errors[0].find("host"), std::string::npos);
}

Routine FailsAtOnce() {
    throw std::logic_error("first step");
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the call itself, before StartRoutine had a routine to run.
    co_return;
}

TEST(Routine, ExceptionInFirstStepIsLogged) {
    World w;
    LogCapture log;
    const RoutineHandle h = w.host->StartRoutine(FailsAtOnce());
    EXPECT_FALSE(w.host->IsRoutineRunning(h));
    EXPECT_TRUE(log.Contains("first step"));
    EXPECT_EQ(w.scene.Routines().RunningCount(), 0u);
}

// Guarded would wait on forever, so the flag can only come from the act. It is checked after one
// step, which gives each act until then to take effect.
TEST(Routine, DestroyingOrDeactivatingTheOwnerStopsItsRoutines) {
    struct Case {
        const char* name;
        std::function<void(World&)> act;
    };
    const Case cases[] = {
        {"DestroyImmediate component", [](World& w) { w.scene.DestroyImmediate(w.host); }},
        {"Destroy object", [](World& w) { w.scene.Destroy(w.object); }},
        {"Deactivate object", [](World& w) { w.object->SetActive(false); }},
        {"Destroy parent",
         [](World& w) {
             Object* parent = w.scene.CreateObject("parent");
             w.object->GetTransform().SetParent(&parent->GetTransform());
             w.scene.DestroyImmediate(parent);
         }},
    };
    for (const Case& c : cases) {
        World w;
        bool destroyed = false;
        int resumes = 0;
        w.host->StartRoutine(Guarded(&destroyed, &resumes));
        c.act(w);
        w.stepper.Step();
        EXPECT_TRUE(destroyed) << c.name;
        EXPECT_EQ(w.scene.Routines().RunningCount(), 0u) << c.name;
    }
}

// The refusal comes before the first step: the handle tests false, nothing was noted and a warning
// is logged.
TEST(Routine, InactiveObjectRefusesToStartRoutines) {
    World w;
    LogCapture log;
    w.object->SetActive(false);
    std::vector<std::int64_t> resumed;
    EXPECT_FALSE(w.host->StartRoutine(WaitFrames(1, &resumed)));
    EXPECT_TRUE(resumed.empty());
    EXPECT_FALSE(log.Texts(LogLevel::Warning).empty());
}

Routine DestroysItsOwner(Component* owner, Journal* j) {
    j->Add("before");
    co_await NextFrame{};
    // The routine is running while its owner goes, so its frame has to survive until the next
    // co_await. The line after this is still written, the one after the wait is not.
    owner->GetScene().DestroyImmediate(&owner->GetObject());
    j->Add("after destroy");
    co_await NextFrame{};
    j->Add("never");
}

// Takes the handle by pointer because it does not exist until StartRoutine returns. The first wait
// lets the caller store it before it is read here.
Routine StopsItself(Component* owner, RoutineHandle* self, Journal* j) {
    co_await NextFrame{};
    owner->StopRoutine(*self);
    j->Add("stopped itself");
    co_await NextFrame{};
    j->Add("never");
}

TEST(Routine, RoutineMayDestroyItsOwnerOrStopItself) {
    World w;
    Journal j;
    w.host->StartRoutine(DestroysItsOwner(w.host, &j));
    Component* other = w.scene.CreateObject("other")->AddComponent<Component>();
    RoutineHandle self;
    self = other->StartRoutine(StopsItself(other, &self, &j));
    w.stepper.Step(3);
    EXPECT_EQ(j.Take(), (Lines{"before", "after destroy", "stopped itself"}));
    EXPECT_EQ(w.scene.Routines().RunningCount(), 0u);
}

Routine EndOfFrameTwice(Journal* j) {
    co_await EndOfFrame{};
    j->Add("end@" + std::to_string(Frame()));
    co_await EndOfFrame{};
    j->Add("end@" + std::to_string(Frame()));
    co_await NextFrame{};
    j->Add("next@" + std::to_string(Frame()));
}

// The first wait begins before any frame has run and ends with frame 1. The second begins at the
// end of frame 1 and must not be met by that same end, so it lasts until the end of frame 2.
TEST(Routine, EndOfFrameWaitsForTheEndOfTheFollowingFrameWhenRepeated) {
    World w;
    Journal j;
    w.host->StartRoutine(EndOfFrameTwice(&j));
    w.stepper.Step(3);
    EXPECT_EQ(j.Take(), (Lines{"end@1", "end@2", "next@3"}));
}

} // namespace

namespace {

Routine StopsTopLevel(Component* owner, const RoutineHandle* top, Journal* j, bool* guardGone) {
    Guard g{guardGone};
    co_await NextFrame{};
    owner->StopRoutine(*top); // the routine awaiting this one: frames go once this step returns
    j->Add("child still running");
    co_await NextFrame{};
    j->Add("never");
}

Routine AwaitsStopper(Component* owner, const RoutineHandle* top, Journal* j, bool* guardGone) {
    co_await StopsTopLevel(owner, top, j, guardGone);
    j->Add("never either");
}

// Stopping the outer routine also ends the child that asked for it. The child finishes its current
// step, then both frames are destroyed, which the guard reports, and the awaiting routine is not
// resumed, so "never either" stays out of the journal.
TEST(Routine, NestedChildMayStopTheRoutineAwaitingIt) {
    World w;
    Journal j;
    bool guardGone = false;
    RoutineHandle top;
    top = w.host->StartRoutine(AwaitsStopper(w.host, &top, &j, &guardGone));
    w.stepper.Step(3);
    EXPECT_EQ(j.Take(), Lines{"child still running"});
    EXPECT_TRUE(guardGone);
    EXPECT_EQ(w.scene.Routines().RunningCount(), 0u);
}

} // namespace
