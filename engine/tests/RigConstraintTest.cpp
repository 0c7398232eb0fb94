// The constraint solver: each kind on a small skeleton, weights blending from the animated pose,
// the order of a rig, and the builder's evaluation right after the animator.
#include "engine/Animator.h"
#include "engine/ChainIKConstraint.h"
#include "engine/MultiAimConstraint.h"
#include "engine/MultiParentConstraint.h"
#include "engine/MultiRotationConstraint.h"
#include "engine/Object.h"
#include "engine/Rig.h"
#include "engine/RigBuilder.h"
#include "engine/Scene.h"
#include "engine/TwoBoneIKConstraint.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

// An arm hanging down from (0, 1.4, 0): shoulder, elbow 0.3 below, wrist 0.3 below that, a finger
// 0.1 further; and a rig object holding the constraints.
class RigConstraintTest : public ::testing::Test {
protected:
    void SetUp() override {
        actor = scene.CreateObject("Actor");
        shoulder = Bone("Shoulder", &actor->GetTransform(), {0, 1.4f, 0});
        elbow = Bone("Elbow", shoulder, {0, -0.3f, 0});
        wrist = Bone("Wrist", elbow, {0, -0.3f, 0});
        finger = Bone("Finger", wrist, {0, -0.1f, 0});
        rigObject = scene.CreateObject("Rig", &actor->GetTransform());
        rig = rigObject->AddComponent<Rig>();
        goal = &scene.CreateObject("Goal")->GetTransform();
        pole = &scene.CreateObject("Pole")->GetTransform();
        builder = actor->AddComponent<RigBuilder>();
        builder->Layers().push_back({rig, true});
    }

    Transform* Bone(const char* name, Transform* parent, Vector3 local) {
        Transform* t = &scene.CreateObject(name, parent)->GetTransform();
        t->SetLocalPosition(local);
        return t;
    }

    template <class C> C* Add(const char* name) { return scene.CreateObject(name, &rigObject->GetTransform())->AddComponent<C>(); }

    TwoBoneIKConstraint* ArmIK() {
        auto* ik = Add<TwoBoneIKConstraint>("ArmIK");
        ik->root = shoulder;
        ik->mid = elbow;
        ik->tip = wrist;
        ik->target = goal;
        return ik;
    }

    void Run() {
        builder->Build();
        builder->Evaluate();
    }

    Scene scene;
    Object* actor = nullptr;
    Object* rigObject = nullptr;
    Rig* rig = nullptr;
    RigBuilder* builder = nullptr;
    Transform *shoulder = nullptr, *elbow = nullptr, *wrist = nullptr, *finger = nullptr, *goal = nullptr, *pole = nullptr;
};

TEST_F(RigConstraintTest, TwoBoneIKReachesBendsTowardsTheHintAndStretchesAtMost) {
    struct Case {
        Vector3 target;
        Vector3 hint;
        bool reachable;
    } cases[] = {
        {{0.2f, 1.1f, 0.3f}, {0, 1.2f, -1}, true},
        {{0.0f, 1.4f, 0.45f}, {0, 0.5f, 0}, true},
        {{-0.3f, 0.9f, 0.1f}, {0, 1.0f, 1}, true},
        {{0.0f, 1.4f, 1.5f}, {0, 1.0f, 0}, false},  // beyond reach: the arm points at it, straight
    };
    TwoBoneIKConstraint* ik = ArmIK();
    ik->hint = pole;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.z);
        shoulder->SetLocalRotation(Quaternion::Identity());
        elbow->SetLocalRotation(Quaternion::Identity());
        goal->SetPosition(c.target);
        pole->SetPosition(c.hint);
        Run();
        EXPECT_NEAR((elbow->Position() - shoulder->Position()).Magnitude(), 0.3f, 1e-4f) << "bones keep their lengths";
        if (c.reachable) {
            EXPECT_LT(Vector3::Distance(wrist->Position(), c.target), 1e-3f);
            // The elbow lies on the hint's side of the shoulder-target line.
            const Vector3 d = (c.target - shoulder->Position()).Normalized();
            auto side = [&](Vector3 p) { const Vector3 v = p - shoulder->Position(); return v - d * Vector3::Dot(v, d); };
            EXPECT_GT(Vector3::Dot(side(elbow->Position()), side(c.hint)), 0.0f);
        } else {
            const Vector3 d = (c.target - shoulder->Position()).Normalized();
            EXPECT_LT(Vector3::Distance(wrist->Position(), shoulder->Position() + d * 0.6f), 2e-3f);
        }
    }
}

TEST_F(RigConstraintTest, WeightsBlendFromTheAnimatedPoseAndTheTipTakesTheTargetRotation) {
    TwoBoneIKConstraint* ik = ArmIK();
    goal->SetPosition({0.0f, 1.2f, 0.4f});
    goal->SetRotation(Quaternion::Euler(0, 0, 90));
    const Vector3 rest = wrist->Position();
    ik->SetWeight(0.0f);
    Run();
    EXPECT_LT(Vector3::Distance(wrist->Position(), rest), 1e-6f);
    ik->SetWeight(1.0f);
    ik->targetRotationWeight = 1.0f;
    builder->Evaluate();
    EXPECT_LT(Vector3::Distance(wrist->Position(), goal->Position()), 1e-3f);
    EXPECT_LT(Quaternion::Angle(wrist->Rotation(), goal->Rotation()), 0.1f);
    ik->SetWeight(0.5f);
    ik->targetRotationWeight = 0.0f;
    builder->Evaluate();
    const float half = Vector3::Distance(wrist->Position(), goal->Position());
    EXPECT_GT(half, 0.05f);
    EXPECT_LT(half, Vector3::Distance(rest, goal->Position()) - 0.05f);
}

TEST_F(RigConstraintTest, ChainIKAimAndRotationAndParent) {
    // Chain from the shoulder to the finger (four joints).
    auto* chain = Add<ChainIKConstraint>("Chain");
    chain->root = shoulder;
    chain->tip = finger;
    chain->target = goal;
    EXPECT_EQ(chain->Chain().size(), 4u);
    goal->SetPosition({0.3f, 1.2f, 0.3f});
    Run();
    EXPECT_LT(Vector3::Distance(finger->Position(), goal->Position()), 2e-3f);
    chain->SetWeight(0.0f);

    // Aim: the wrist's forward at a point, then a limited turn.
    auto* aim = Add<MultiAimConstraint>("Aim");
    aim->constrainedObject = wrist;
    aim->source = pole;
    pole->SetPosition(Vector3(0, 0.8f, 0) + Vector3(1, 0, 0));  // the unconstrained wrist
    builder->Build();
    builder->Evaluate();
    EXPECT_NEAR(Vector3::Dot(wrist->Forward(), Vector3::Right()), 1.0f, 1e-4f);
    aim->maxAngle = 45.0f;
    builder->Evaluate();
    EXPECT_NEAR(Vector3::Angle(wrist->Forward(), Vector3::Forward()), 45.0f, 0.1f);
    aim->SetWeight(0.0f);

    // Rotation: the wrist takes the source's rotation; parent: the shoulder follows the goal.
    auto* turn = Add<MultiRotationConstraint>("Turn");
    turn->constrainedObject = wrist;
    turn->source = pole;
    pole->SetRotation(Quaternion::Euler(30, 40, 0));
    auto* follow = Add<MultiParentConstraint>("Follow");
    follow->constrainedObject = shoulder;
    follow->source = goal;
    follow->constrainRotation = false;
    builder->Build();
    builder->Evaluate();
    EXPECT_LT(Quaternion::Angle(wrist->Rotation(), pole->Rotation()), 0.1f);
    EXPECT_LT(Vector3::Distance(shoulder->Position(), goal->Position()), 1e-5f);
    follow->SetWeight(0.5f);
    builder->Evaluate();
    EXPECT_LT(Vector3::Distance(shoulder->Position(), (Vector3(0, 1.4f, 0) + goal->Position()) * 0.5f), 1e-5f);
}

TEST_F(RigConstraintTest, ConstraintsRunInTheRigsOrderAndInactiveLayersGiveTheAnimatedPoseBack) {
    // The aim at the pole after the IK sees the solved wrist; the other way round the IK moves it.
    TwoBoneIKConstraint* ik = ArmIK();
    goal->SetPosition({0.0f, 1.2f, 0.4f});
    auto* aim = Add<MultiAimConstraint>("Aim");
    aim->constrainedObject = wrist;
    aim->source = pole;
    pole->SetPosition({2, 1.2f, 0.4f});
    Run();
    EXPECT_LT(Vector3::Distance(wrist->Position(), goal->Position()), 1e-3f);
    EXPECT_NEAR(Vector3::Dot(wrist->Forward(), Vector3::Right()), 1.0f, 1e-3f);
    ASSERT_EQ(rig->Constraints().size(), 2u);
    EXPECT_EQ(rig->Constraints()[0], ik);

    // No animator writes these bones: switched off, the layer leaves them as they were.
    builder->Layers()[0].active = false;
    builder->Evaluate();
    EXPECT_LT(Vector3::Distance(wrist->Position(), Vector3(0, 0.8f, 0)), 1e-5f);
    EXPECT_TRUE(Quaternion::ExactlyEquals(wrist->LocalRotation(), Quaternion::Identity()));
    // Evaluated again and again, a correction does not pile up.
    builder->Layers()[0].active = true;
    for (int i = 0; i < 5; ++i) builder->Evaluate();
    EXPECT_LT(Vector3::Distance(wrist->Position(), goal->Position()), 1e-3f);
}

TEST_F(RigConstraintTest, TheAnimatorRunsTheBuilderAfterWritingItsPose) {
    // The clip holds the elbow bent 90 degrees forward; the IK then straightens the arm at a goal
    // out of reach straight ahead.
    const char* controller = R"({"name": "arm", "clips": [{"name": "bent", "loop": true, "curves": [
        {"path": "Shoulder/Elbow", "property": "localRotation.x", "keys": [[0, -0.70710678]]},
        {"path": "Shoulder/Elbow", "property": "localRotation.w", "keys": [[0, 0.70710678]]}]}],
      "layers": [{"name": "Base", "defaultState": "Bent", "states": [{"name": "Bent", "clip": "bent"}]}]})";
    auto* animator = actor->AddComponent<Animator>();
    animator->SetController(AnimatorController::FromJson(Json::parse(controller)));
    animator->Update(0.0f);
    const Vector3 animated = wrist->Position();
    EXPECT_GT(std::fabs(animated.z), 0.2f);
    ArmIK();
    goal->SetPosition({0, 1.4f, 2.0f});
    builder->Build();
    animator->Update(0.1f);
    EXPECT_LT(Vector3::Distance(wrist->Position(), Vector3(0, 1.4f, 0.6f)), 2e-3f);
    builder->Layers()[0].active = false;
    animator->Update(0.1f);
    EXPECT_LT(Vector3::Distance(wrist->Position(), animated), 1e-4f);
}

} // namespace
