// Drag-to-turn on the stage: the drag step's filter and limit, the bounds a drag must begin in,
// the glide after release, and the pointer source over the UI touch queue.
#include "CreatorStageFixture.h"

#include "creator/InputController.h"
#include "creator/RotateCharacter.h"

#include "host/events/UIEventQueue.h"
#include "host/screen/INativeScreenSize.h"
#include "host/screen/NativeScreenUtils.h"

#include "engine/Quaternion.h"
#include "engine/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

namespace qv {
namespace {

using creatortest::PreviewScene;

class FixedScreen : public INativeScreenSize {
public:
    ScreenData GetSize(bool) override { return ScreenData{1000, 500, 1000, 500, 1.0f}; }
};

struct ScreenGuard {
    ScreenGuard() { NativeScreenUtils::SetProvider(std::make_unique<FixedScreen>()); }
    ~ScreenGuard() { NativeScreenUtils::SetProvider(nullptr); }
};

// A pointer that plays one scripted frame per Update.
struct Frame {
    engine::Vector3 position;
    bool begin = false;
    bool end = false;
};

class ScriptedHandle : public IControlHandle {
public:
    std::deque<Frame> frames;
    Frame current;
    void Next() {
        if (frames.empty()) {
            current = Frame{current.position, false, false};
        } else {
            current = frames.front();
            frames.pop_front();
        }
    }
    engine::Vector3 Position() override { return current.position; }
    bool Begin() override { return current.begin; }
    bool End() override { return current.end; }
};

// Reads the next scripted frame before the turning component's update runs.
class HandleDriver : public engine::Component {
public:
    std::shared_ptr<ScriptedHandle> handle;
    void Update() override { handle->Next(); }
};

float Yaw(const engine::Transform& t) {
    float yaw = t.Rotation().EulerAngles().y;
    if (yaw > 180.0f) yaw -= 360.0f;
    return yaw;
}

struct Rig {
    ScreenGuard screen;
    PreviewScene s;
    engine::Object* character = nullptr;
    RotateCharacter* rotate = nullptr;
    std::shared_ptr<ScriptedHandle> handle = std::make_shared<ScriptedHandle>();

    Rig() {
        auto* driver = s.scene.CreateObject("driver")->AddComponent<HandleDriver>();
        driver->handle = handle;
        character = s.scene.CreateObject("character");
        rotate = s.scene.CreateObject("input")->AddComponent<RotateCharacter>();
        rotate->UseTransformWithoutCharacter(&character->GetTransform(), handle);
        // The whole screen, in pixels.
        rotate->SetBoundsRectangle(engine::Rect(0.0f, 0.0f, 1000.0f, 500.0f));
        s.Step();
    }
};

TEST(StageInput, DragStepFilterAndLimit) {
    struct Case {
        float lastVelocity, from, to, factor;
        float turn;
    };
    // raw = (from - to) * 800; v = last + (raw - last) * k, within +-10.
    const Case cases[] = {
        {0.0f, 0.5f, 0.3f, 0.5f, 10.0f},   // raw 160, filtered 80, limited
        {0.0f, 0.3f, 0.5f, 0.5f, -10.0f},  // the same drag towards larger x
        {0.0f, 0.5f, 0.495f, 0.5f, 2.0f},  // raw 4, filtered 2
        {4.0f, 0.5f, 0.5f, 0.5f, 2.0f},    // holding still halves the speed
        {4.0f, 0.5f, 0.499f, 0.25f, 3.2f}, // raw 0.8: 4 + (0.8 - 4) / 4
        {0.0f, 0.5f, 0.495f, 2.0f, 4.0f},  // factor clamped to 1: the raw speed
        {3.0f, 0.5f, 0.4f, -1.0f, 3.0f},   // factor clamped to 0: the old speed
        {-6.0f, 0.2f, 0.21f, 0.5f, -7.0f}, // raw -8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        Rig rig;
        rig.character->GetTransform().SetRotation(engine::Quaternion::Euler(0.0f, 20.0f, 0.0f));
        rig.rotate->lastVelocity = engine::Vector3(c.lastVelocity, 0.0f, 0.0f);
        rig.rotate->lastPosition = engine::Vector3(c.from, 0.1f, 0.0f);
        rig.rotate->lowpassFilterFactor = c.factor;
        rig.rotate->ProcessInputToRotation(engine::Vector3(c.to, 0.4f, 0.0f));
        EXPECT_NEAR(rig.rotate->lastVelocity.x, c.turn, 1e-3f);
        EXPECT_NEAR(Yaw(rig.character->GetTransform()), 20.0f + c.turn, 1e-3f);
        EXPECT_FLOAT_EQ(rig.rotate->lastPosition.x, c.to);
        EXPECT_FLOAT_EQ(rig.rotate->lastPosition.y, 0.4f);
    }
}

TEST(StageInput, TurnsAboutTheCharactersOwnVerticalAxis) {
    Rig rig;
    rig.character->GetTransform().SetRotation(engine::Quaternion::Euler(90.0f, 0.0f, 0.0f));
    rig.rotate->lastPosition = engine::Vector3(0.5f, 0.0f, 0.0f);
    rig.rotate->ProcessInputToRotation(engine::Vector3(0.495f, 0.0f, 0.0f));
    const engine::Quaternion want = engine::Quaternion::Euler(90.0f, 0.0f, 0.0f) * engine::Quaternion::Euler(0.0f, 2.0f, 0.0f);
    const engine::Quaternion got = rig.character->GetTransform().Rotation();
    EXPECT_NEAR(std::fabs(got.x * want.x + got.y * want.y + got.z * want.z + got.w * want.w), 1.0f, 1e-6f);
}

TEST(StageInput, BoundsAreFractionsOfTheScreen) {
    ScreenGuard screen;
    PreviewScene s;
    auto* rotate = s.scene.CreateObject("input")->AddComponent<RotateCharacter>();
    EXPECT_EQ(rotate->boundsRect.width, 0.0f);
    rotate->SetBoundsRectangle(engine::Rect(100.0f, 50.0f, 500.0f, 250.0f));
    EXPECT_FLOAT_EQ(rotate->boundsRect.x, 0.1f);
    EXPECT_FLOAT_EQ(rotate->boundsRect.y, 0.1f);
    EXPECT_FLOAT_EQ(rotate->boundsRect.width, 0.5f);
    EXPECT_FLOAT_EQ(rotate->boundsRect.height, 0.5f);
}

TEST(StageInput, ADragThatBeginsOutsideTheBoundsNeverTurns) {
    Rig rig;
    rig.rotate->SetBoundsRectangle(engine::Rect(500.0f, 0.0f, 500.0f, 500.0f));
    rig.handle->frames = {{{0.2f, 0.5f, 0.0f}, true, false}, {{0.6f, 0.5f, 0.0f}}, {{0.9f, 0.5f, 0.0f}},
                          {{0.7f, 0.5f, 0.0f}}, {{0.7f, 0.5f, 0.0f}, false, true}};
    rig.s.Step(10);
    EXPECT_FALSE(rig.rotate->startDrag);
    EXPECT_NEAR(Yaw(rig.character->GetTransform()), 0.0f, 1e-4f);
    // The bounds' edges: x + width is outside, x itself inside.
    rig.handle->frames = {{{1.0f, 0.5f, 0.0f}, true, false}};
    rig.s.Step();
    EXPECT_FALSE(rig.rotate->startDrag);
    rig.handle->frames = {{{0.5f, 0.0f, 0.0f}, true, false}};
    rig.s.Step();
    EXPECT_TRUE(rig.rotate->startDrag);
}

TEST(StageInput, EmptyBoundsAndNoSourceDoNothing) {
    ScreenGuard screen;
    PreviewScene s;
    auto handle = std::make_shared<ScriptedHandle>();
    s.scene.CreateObject("driver")->AddComponent<HandleDriver>()->handle = handle;
    engine::Object* character = s.scene.CreateObject("character");
    auto* rotate = s.scene.CreateObject("input")->AddComponent<RotateCharacter>();
    handle->frames = {{{0.5f, 0.5f, 0.0f}, true, false}};
    s.Step(3);
    // No character and no source yet: the timer does not run either.
    EXPECT_FALSE(rotate->startDrag);
    EXPECT_FLOAT_EQ(rotate->updateTimer, 0.0f);
    rotate->Initialize(nullptr, handle);
    rotate->Initialize([] { return static_cast<CharacterObject*>(nullptr); }, nullptr);
    EXPECT_FALSE(rotate->HasCharacter());
    rotate->UseTransformWithoutCharacter(&character->GetTransform(), handle);
    // Bounds still empty: no drag.
    handle->frames = {{{0.5f, 0.5f, 0.0f}, true, false}};
    s.Step();
    EXPECT_FALSE(rotate->startDrag);
    EXPECT_GT(rotate->updateTimer, 0.0f);
    // Input off: nothing is read and the timer stands.
    rotate->SetBoundsRectangle(engine::Rect(0.0f, 0.0f, 1000.0f, 500.0f));
    rotate->ToggleInput(false);
    const float timer = rotate->updateTimer;
    handle->frames = {{{0.5f, 0.5f, 0.0f}, true, false}};
    s.Step();
    EXPECT_FALSE(rotate->startDrag);
    EXPECT_FLOAT_EQ(rotate->updateTimer, timer);
    // A character source that finds no character: the same.
    rotate->Initialize([] { return static_cast<CharacterObject*>(nullptr); }, handle);
    rotate->ToggleInput(true);
    handle->frames = {{{0.5f, 0.5f, 0.0f}, true, false}};
    s.Step();
    EXPECT_FALSE(rotate->startDrag);
}

TEST(StageInput, DragThenGlide) {
    struct Case {
        std::vector<float> xs;  // pointer x per frame: began at the first, ended at the last
        float releaseSpeed;     // lastVelocity.x when the finger lifts
        bool glides;
    };
    // Frames of 1/30 s, at most 60 steps a second: one drag step a frame after the first.
    const Case cases[] = {
        {{0.5f, 0.49f, 0.48f, 0.47f}, 0.0f, true},    // filled in below
        {{0.5f, 0.4f, 0.3f}, 10.0f, true},             // fast: limited to 10
        {{0.5f, 0.6f, 0.7f}, -10.0f, true},            // the other way
        {{0.5f, 0.5f, 0.5f, 0.5f}, 0.0f, false},       // no movement: no glide
        {{0.5f, 0.50005f, 0.5001f}, 0.0f, false},      // a crawl below the threshold
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(n);
        Rig rig;
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            rig.handle->frames.push_back({{c.xs[i], 0.5f, 0.0f}, i == 0, i + 1 == c.xs.size()});
        }
        // Follow the drag step by step with the formulas.
        float v = 0.0f, last = c.xs[0], yaw = 0.0f;
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            rig.s.Step();
            if (i == 0) continue;  // the frame that began: the timer was just reset by the start
            const float raw = (last - c.xs[i]) * 800.0f;
            v = std::clamp(v + (raw - v) * 0.5f, -10.0f, 10.0f);
            last = c.xs[i];
            yaw += v;
            if (i + 1 < c.xs.size()) {
                EXPECT_NEAR(Yaw(rig.character->GetTransform()), yaw, 1e-2f) << i;
            }
        }
        if (n > 0 && std::fabs(c.releaseSpeed) > 0.0f) {
            EXPECT_NEAR(v, c.releaseSpeed, 1e-4f);
        }
        EXPECT_NEAR(rig.rotate->lastVelocity.x, v, 1e-4f);
        EXPECT_FALSE(rig.rotate->startDrag);
        // The glide: the release speed per frame, falling by 10 degrees per step per second.
        const float total = std::fabs(v);
        if (total > rig.rotate->forceThreshold) {
            ASSERT_TRUE(c.glides);
            // The glide's first turn ran in the release frame.
            float force = total;
            float expected = yaw + v;
            force -= rig.s.stepper.Delta() * 10.0f;
            while (force >= 0.0f) {
                expected += force / total * v;
                force -= rig.s.stepper.Delta() * 10.0f;
            }
            rig.s.Step(40);
            EXPECT_NEAR(Yaw(rig.character->GetTransform()), std::remainder(expected, 360.0f), 0.05f);
            // It lasts total / 10 seconds: nothing turns afterwards.
            const float settled = Yaw(rig.character->GetTransform());
            rig.s.Step(5);
            EXPECT_FLOAT_EQ(Yaw(rig.character->GetTransform()), settled);
        } else {
            EXPECT_FALSE(c.glides && n > 0);
            const float before = Yaw(rig.character->GetTransform());
            rig.s.Step(5);
            EXPECT_FLOAT_EQ(Yaw(rig.character->GetTransform()), before);
        }
    }
}

TEST(StageInput, ATouchThatBeginsAndEndsInOneFrame) {
    Rig rig;
    rig.rotate->lastVelocity = engine::Vector3(5.0f, 0.0f, 0.0f);
    rig.rotate->updateTimer = 1.0f;
    rig.handle->frames = {{{0.4f, 0.5f, 0.0f}, true, true}};
    rig.s.Step();
    // Begin resets the speed, one drag step at the same place (no turn), then a glide of nothing.
    EXPECT_FALSE(rig.rotate->startDrag);
    EXPECT_FLOAT_EQ(rig.rotate->lastVelocity.x, 0.0f);
    rig.s.Step(5);
    EXPECT_NEAR(Yaw(rig.character->GetTransform()), 0.0f, 1e-4f);
}

TEST(StageInput, ANewTouchStopsTheGlide) {
    Rig rig;
    rig.handle->frames = {{{0.5f, 0.5f, 0.0f}, true, false}, {{0.4f, 0.5f, 0.0f}}, {{0.3f, 0.5f, 0.0f}, false, true}};
    rig.s.Step(3);
    rig.s.Step(2);
    const float gliding = Yaw(rig.character->GetTransform());
    rig.handle->frames = {{{0.3f, 0.5f, 0.0f}, true, false}};
    rig.s.Step();
    const float stopped = Yaw(rig.character->GetTransform());
    EXPECT_GT(stopped, 0.0f);
    EXPECT_TRUE(rig.rotate->startDrag);
    EXPECT_FLOAT_EQ(rig.rotate->lastVelocity.x, 0.0f);
    rig.s.Step(10);
    // Held still: no glide goes on turning.
    EXPECT_NEAR(Yaw(rig.character->GetTransform()), stopped, 1e-4f);
    EXPECT_GE(stopped, gliding);
}

TEST(StageInput, DragStepsAreLimitedToTheUpdateRate) {
    Rig rig;
    // 120 frames a second: a drag step every other frame.
    rig.s.stepper.SetDelta(1.0f / 120.0f);
    rig.handle->frames.push_back({{0.5f, 0.5f, 0.0f}, true, false});
    for (int i = 1; i <= 8; ++i) rig.handle->frames.push_back({{0.5f - 0.001f * static_cast<float>(i), 0.5f, 0.0f}});
    int steps = 0;
    engine::Vector3 last = rig.rotate->lastPosition;
    for (int i = 0; i < 9; ++i) {
        rig.s.Step();
        if (rig.rotate->lastPosition.x != last.x) ++steps;
        last = rig.rotate->lastPosition;
    }
    EXPECT_GE(steps, 4);
    EXPECT_LE(steps, 5);
}

TEST(StageInput, PointerSourceOverTheTouchQueue) {
    ScreenGuard screen;
    PreviewScene s;
    auto* queue = s.scene.CreateObject("queue")->AddComponent<UIEventQueue>();
    queue->Initialize(false);
    InputController input(queue);
    EXPECT_EQ(input.Position(), engine::Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(input.Begin());
    EXPECT_FALSE(input.End());

    queue->AddEvent({7, 0, 250, 100});
    queue->GroupTouches(1.0f);
    EXPECT_TRUE(input.Begin());
    EXPECT_FALSE(input.End());
    EXPECT_FLOAT_EQ(input.Position().x, 0.25f);
    EXPECT_FLOAT_EQ(input.Position().y, 0.2f);
    EXPECT_FLOAT_EQ(input.Position().z, 0.0f);

    // A second finger: Begin looks at the first group only, End at the last only.
    queue->AddEvent({7, 1, 300, 100});
    queue->AddEvent({8, 0, 900, 400});
    queue->GroupTouches(1.1f);
    ASSERT_EQ(queue->TouchGroupCount(), 2u);
    EXPECT_FALSE(input.Begin());
    EXPECT_FLOAT_EQ(input.Position().x, 0.3f);
    queue->AddEvent({7, 3, 300, 100});
    queue->GroupTouches(1.2f);
    EXPECT_FALSE(input.End());
    queue->AddEvent({8, 4, 900, 400});
    queue->GroupTouches(1.3f);
    EXPECT_TRUE(input.End());
}

} // namespace
} // namespace qv
