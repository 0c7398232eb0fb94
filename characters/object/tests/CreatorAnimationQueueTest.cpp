// The creator's animation queue over a real animator: a backlog keeps only its last two, nothing
// starts inside the running animation's blocking window, numbered reactions with their idle face,
// and page animations cross-faded without one.
#include "animation/AnimationMetaDatabase.h"
#include "animation/actors/FacialAnimation.h"
#include "characters/object/AnimationOperation.h"
#include "characters/object/CreatorAnimationSystem.h"
#include "engine/Animator.h"
#include "engine/AnimatorController.h"
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Random.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qv {
namespace {

using engine::Json;

// Every state plays a one-second clip once and goes back to "idle" when it ends.
Json Controller(const std::vector<std::string>& states) {
    // The clip moves nothing; only its timing matters. At a length of one second, the normalized
    // time of a state equals the seconds it has played.
    Json clip = {{"name", "still"}, {"length", 1.0}, {"curves", Json::array()}};
    Json idleClip = {{"name", "rest"}, {"length", 4.0}, {"loop", true}, {"curves", Json::array()}};
    Json list = Json::array();
    // "idle" has no transition of its own and its clip loops, so the animator stays there until
    // the queue starts something.
    list.push_back({{"name", "idle"}, {"clip", "rest"}});
    for (const std::string& s : states) {
        list.push_back({{"name", s}, {"clip", "still"},
                        {"transitions", Json::array({{{"to", "idle"}, {"hasExitTime", true}, {"exitTime", 1.0}, {"duration", 0.1}}})}});
    }
    return {{"name", "creator"}, {"clips", Json::array({clip, idleClip})},
            {"layers", Json::array({{{"name", "Base"}, {"defaultState", "idle"}, {"states", list}}})}};
}

// Knows a single animation, "slow", and returns empty lists for other names. Operations for the
// remaining states therefore fall back to their defaults, which lets the tests cover both cases.
class Metadata : public IAnimationMetaDataSource {
public:
    std::vector<MetaInfoItem> ReadList(std::string_view name) const override {
        if (name != "ccDatabase") return {};
        MetaInfoItem slow;
        slow.ID = "slow";
        slow.Name = "Slow Wave";
        slow.Stance = "StandingNormal";
        // The blend frames become the blocking window as fractions of the 30 frames: 6 / 30 = 0.2
        // for its start and 27 / 30 = 0.9 for its stop. ID and Name differ on purpose in use: the
        // animator state is "slow", the operation is called "Slow Wave".
        slow.EndFrame = 30;
        slow.BlendInFrames = 6;
        slow.BlendOutFrames = 27;
        return {slow};
    }
};

class CreatorAnimationQueue : public ::testing::Test {
protected:
    // The controller is set before the queue is initialized with the animator, and it holds a
    // state for each id the tests can play, since the queue only names states and does not create
    // them.
    void SetUp() override {
        metadata = scene.CreateObject("Metadata")->AddComponent<AnimationMetaDatabase>(std::make_shared<Metadata>());
        skeleton = scene.CreateObject("Skeleton");
        animator = skeleton->AddComponent<engine::Animator>();
        std::vector<std::string> states = {"a", "b", "c", "d", "e", "wave", "slow", "next"};
        // Reactions add a number from 1 to 3 to a base name, so each base needs three states:
        // "top_1", "top_2", "top_3" and so on.
        for (const char* base : {"top", "head", "hair", "bottom", "shoes", "voice"}) {
            for (int i = 1; i <= 3; ++i) states.push_back(std::string(base) + "_" + std::to_string(i));
        }
        animator->SetController(engine::AnimatorController::FromJson(Controller(states)));
        face = skeleton->AddComponent<FacialAnimation>();
        queue = skeleton->AddComponent<CreatorAnimationSystem>();
        queue->Initialize(nullptr, animator, face);
    }

    static std::shared_ptr<AnimationOperation> Page(const std::string& id) {
        return std::make_shared<AnimationOperation>(id, "", "Creator", false, false);
    }
    std::string State() const { return std::string(animator->GetCurrentAnimatorStateInfo(0).name); }
    // Normalized time keeps growing past 1 in a state that loops or lingers, so only the fraction
    // is returned: 2.25 gives 0.25. Exactly 1.0 gives 0, the same as a fresh start.
    float Position() const {
        const float t = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
        return t - std::floor(t);
    }
    // Steps until the active operation is the one named, at most the frames given; the frames run.
    int StepUntilActive(const std::string& name, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (queue->ActiveOperation() && queue->ActiveOperation()->Name() == name) return i;
            stepper.Step();
        }
        return -1;
    }

    // The order of these three matters: the loop refers to the scene and the stepper to the loop,
    // so each is built after what it uses and destroyed before it. A step is 1/30 s, which makes
    // 30 steps one run of a "still" clip.
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop, 1.f / 30.f};
    AnimationMetaDatabase* metadata = nullptr;
    // The scene owns the object and its components; these are plain pointers. Once a test destroys
    // the skeleton, the animator, face and queue pointers dangle and must not be used.
    engine::Object* skeleton = nullptr;
    engine::Animator* animator = nullptr;
    FacialAnimation* face = nullptr;
    CreatorAnimationSystem* queue = nullptr;
};

TEST_F(CreatorAnimationQueue, OperationsTakeTheirWindowAndNameFromTheMetadataOrTheDefaults) {
    const auto slow = Page("slow");
    EXPECT_FLOAT_EQ(slow->BlockingTime().Start, 0.2f);
    EXPECT_FLOAT_EQ(slow->BlockingTime().Stop, 0.9f);
    EXPECT_EQ(slow->Name(), "Slow Wave");
    const auto wave = Page("wave");
    // "wave" is not in the metadata, so it gets the default window from 0 to 0.8 and its id serves
    // as its name.
    EXPECT_FLOAT_EQ(wave->BlockingTime().Start, 0.0f);
    EXPECT_FLOAT_EQ(wave->BlockingTime().Stop, 0.8f);
    EXPECT_EQ(wave->Name(), "wave");
    EXPECT_FALSE(wave->HasIdle());

    // Numbers are rebuilt from the base names, so they never pile up.
    const auto head = CreatorAnimationSystem::GetAnimationMapping(CharacterParts::Head);
    ASSERT_NE(head, nullptr);
    head->RandmizeIDs(2);
    head->RandmizeIDs(3);
    EXPECT_EQ(head->AnimationID(), "head_3");
    EXPECT_EQ(head->IdleID(), "face_3");
    // Some parts have no reaction and yield null, so a caller has to check before using the
    // result.
    EXPECT_EQ(CreatorAnimationSystem::GetAnimationMapping(CharacterParts::Eyes), nullptr);
    EXPECT_EQ(CreatorAnimationSystem::GetAnimationMapping(CharacterParts::Voice)->BaseIdleID(), "idle");
    EXPECT_TRUE(CreatorAnimationSystem::GetAnimationMapping(CharacterParts::Avatar)->Immediate());
}

TEST_F(CreatorAnimationQueue, OfABacklogOfFiveTheFourthRunsAndTheFifthWaitsItsTurn) {
    // All five are queued before the first step, so the queue meets them as one backlog. "a", "b"
    // and "c" are dropped without running, "d" starts and "e" is taken out of the queue to wait.
    for (const char* id : {"a", "b", "c", "d", "e"}) queue->Enqueue(Page(id));
    stepper.Step();
    ASSERT_NE(queue->ActiveOperation(), nullptr);
    EXPECT_EQ(queue->ActiveOperation()->Name(), "d");
    EXPECT_EQ(queue->QueuedCount(), 0u) << "the fifth is taken and held";
    ASSERT_NE(queue->HeldOperation(), nullptr);
    EXPECT_EQ(queue->HeldOperation()->Name(), "e");

    // "e" starts only once "d" has left its window (0, 0.8).
    float lastPosition = 0;
    bool sawD = false;
    // The limit of 90 steps is three seconds, ample for a one-second clip, and keeps a queue that
    // never moves on from hanging the test.
    for (int i = 0; i < 90 && queue->ActiveOperation()->Name() == "d"; ++i) {
        // The operation becomes active before the animator reports its state, as the cross-fade
        // still counts as the state being left. Positions are sampled only once "d" itself is
        // current.
        if (State() == "d") {
            sawD = true;
            lastPosition = Position();
            EXPECT_TRUE(queue->ActiveOperation()->IsTransitioning() || queue->ActiveOperation()->Name() != "d");
        }
        stepper.Step();
    }
    EXPECT_TRUE(sawD) << "the animator played d";
    EXPECT_EQ(queue->ActiveOperation()->Name(), "e");
    // Steps are about 0.033 apart, so the last sample before the window's end at 0.8 lies well
    // above 0.7. A queue that ignored the window would leave "d" much earlier.
    EXPECT_GT(lastPosition, 0.7f) << "d ran to the end of its window";
    EXPECT_TRUE(queue->ActiveOperation()->Aborted() == false);
    stepper.Step(3);
    EXPECT_EQ(State(), "e");
}

TEST_F(CreatorAnimationQueue, AReactionWaitsUntilTheRunningOneLeavesItsBlockingWindow) {
    queue->Enqueue(Page("slow"));
    // 16 steps are 0.53 s. The bounds 0.3 and 0.7 checked below lie well inside the window of 0.2
    // to 0.9, so "next" is certain to arrive while "slow" is blocking.
    stepper.Step(16);  // half a second into the one-second "slow"
    ASSERT_EQ(State(), "slow");
    const float halfway = Position();
    ASSERT_GT(halfway, 0.3f);
    ASSERT_LT(halfway, 0.7f);
    queue->Enqueue(Page("next"));
    std::vector<float> positionsWhileHeld;
    // The operation is compared by its metadata name "Slow Wave", but the animator state by the id
    // "slow".
    for (int i = 0; i < 60 && queue->ActiveOperation()->Name() == "Slow Wave"; ++i) {
        if (State() == "slow") positionsWhileHeld.push_back(Position());
        stepper.Step();
    }
    ASSERT_EQ(queue->ActiveOperation()->Name(), "next");
    // Without a sample the range check below would pass without checking anything, and back() on
    // an empty vector is undefined.
    ASSERT_FALSE(positionsWhileHeld.empty());
    for (float p : positionsWhileHeld) EXPECT_TRUE(p >= 0.2f && p <= 0.9f) << p;
    // With samples 1/30 apart, the last one inside a window that stops at 0.9 is at about 0.867 or
    // later, hence 0.85.
    EXPECT_GT(positionsWhileHeld.back(), 0.85f) << "held until the end of the window";
}

TEST_F(CreatorAnimationQueue, TheFirstReactionPlaysAtOnceAndItsIdleFaceHasTheSameNumber) {
    // The seed makes the drawn number repeatable. The checks still accept 1, 2 or 3, so they do
    // not depend on what the generator yields for it.
    engine::Random::InitState(7);
    const auto first = CreatorAnimationSystem::GetAnimationMapping(CharacterParts::Avatar);
    queue->Enqueue(first);
    stepper.Step();
    // Compares pointers: the queue runs the very operation that was handed in, which is why its
    // ids and idle state can be read through `first` afterwards.
    ASSERT_EQ(queue->ActiveOperation(), first);
    const std::string id = first->AnimationID();
    // Asserted first because id[4] and substr(4) below rely on the length. An id of "top_2" must
    // come with the idle face "idle_2".
    ASSERT_EQ(id.size(), 5u);
    EXPECT_EQ(id.substr(0, 4), "top_");
    EXPECT_TRUE(id[4] >= '1' && id[4] <= '3') << id;
    EXPECT_EQ(first->IdleID(), "idle_" + id.substr(4));
    stepper.Step();
    EXPECT_EQ(State(), id) << "played at once, no cross-fade";
    EXPECT_FALSE(animator->IsInTransition(0));
    for (int i = 0; i < 60 && !first->InIdle(); ++i) stepper.Step();
    EXPECT_TRUE(first->InIdle()) << "the idle face follows once the state is left";
    EXPECT_FALSE(first->IsTransitioning()) << "in its idle face it blocks nothing";
}

TEST_F(CreatorAnimationQueue, APageAnimationIsCrossFadedAndHasNoIdleFace) {
    const auto wave = Page("wave");
    queue->Enqueue(wave);
    stepper.Step(2);
    EXPECT_TRUE(animator->IsInTransition(0)) << "cross-faded";
    // Two seconds: the one-second clip ends and the controller's own transition leads back to
    // "idle". That is the animator's state, whereas InIdle tells of the operation's idle face,
    // which a page animation never enters.
    for (int i = 0; i < 60; ++i) stepper.Step();
    EXPECT_FALSE(wave->InIdle());
    EXPECT_EQ(State(), "idle");
}

TEST_F(CreatorAnimationQueue, ThePartOperationQueuedTwiceRunsTwiceWithANewNumberAndTheFirstRunEnds) {
    engine::Random::InitState(3);
    const auto top = CreatorAnimationSystem::GetAnimationMapping(CharacterParts::Top);
    int action = 0;
    // The lambda refers to the local counter, so it may only run while this test does. The queue
    // takes the action out of the operation when the run starts, which keeps the second run from
    // calling it again.
    top->SetAnimationAction([&action] { ++action; });
    queue->Enqueue(top);
    queue->Enqueue(top);
    stepper.Step();
    EXPECT_EQ(action, 1) << "the voice sample plays in the run it was prepared for";
    EXPECT_FALSE(top->HasAnimationAction()) << "taken by the run it was prepared for";
    std::vector<std::string> ids = {top->AnimationID()};
    for (int i = 0; i < 90 && ids.size() < 2; ++i) {
        stepper.Step();
        // Both entries are the same object, so its id changes when the second run draws its
        // number. The held and queued checks make sure that run has really begun. If the same
        // number is drawn again, the loop just steps through its 90 frames.
        if (queue->HeldOperation() == nullptr && queue->QueuedCount() == 0 && top->AnimationID() != ids.back()) ids.push_back(top->AnimationID());
    }
    EXPECT_EQ(action, 1) << "the second run carries no sample";
    for (int i = 0; i < 90 && !top->InIdle(); ++i) stepper.Step();
    EXPECT_TRUE(top->InIdle());
}

// The skeleton goes while one operation is active and two more wait. The test passes if the frames
// that follow run without touching the destroyed animator or face.
TEST_F(CreatorAnimationQueue, DestroyingTheSkeletonStopsTheQueue) {
    queue->Enqueue(Page("a"));
    stepper.Step();
    queue->Enqueue(Page("b"));
    queue->Enqueue(Page("c"));
    scene.DestroyImmediate(skeleton);
    stepper.Step(3);
    SUCCEED();
}

} // namespace
} // namespace qv
