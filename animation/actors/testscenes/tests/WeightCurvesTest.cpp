// Each test-scene component's weights over two loops of the actors' clip: they follow the curves at
// the clip's own looping time, and stay off where the pair's heights or the side turn them off.
#include "animation/actors/testscenes/tests/BuiltinPair.h"

#include "animation/actors/ArmController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/InteractionsRigManagerData.h"
#include "animation/actors/testscenes/AnimationTest.h"
#include "animation/actors/testscenes/CaressTest.h"
#include "animation/actors/testscenes/ForceChokeInteractionTEST.h"
#include "animation/actors/testscenes/HighFiveSittingInteractionTEST.h"
#include "animation/actors/testscenes/HipsTest.h"
#include "animation/actors/testscenes/HugTESTInteraction.h"
#include "animation/actors/testscenes/KissInteractionTest.h"
#include "animation/actors/testscenes/KissShyInteractionTest.h"
#include "animation/actors/testscenes/PushTestController.h"
#include "animation/actors/testscenes/RejectedKissTEST.h"
#include "animation/actors/testscenes/ShakeTest.h"
#include "animation/actors/testscenes/TeaseInteractionTEST.h"

#include <functional>

namespace qv {
namespace {

using engine::Vector3;

using engine::RigConstraint;
using test::HillAt;

// Gives every curve the same hill, so that one function, `HillAt`, predicts the weight of any
// constraint whichever curve drives it. A component that reads a curve under another key would not
// get the hill from here.
engine::Json Settings() {
    engine::Json s = engine::Json::object();
    for (const char* curve : {"bendCurve", "handCurve", "handWeightCurve", "torsoWeightCurve", "hipsCurve", "torsoCurve", "headCurve"}) {
        s[curve] = test::Hill();
    }
    s["bend"] = {{"maxBendPos", {0, -0.4, 0.35}}, {"minBendPos", {0, 0.15, 0.05}}};
    s["slide"] = {{"maxSlide", 0.3}, {"reachPadding", 0.1}, {"hipsWeightCurve", test::Hill()}};
    return s;
}

// Gives null when the bend controller is missing, so that the test reports it through its own null
// check rather than by dereferencing nothing.
RigConstraint* Chain(const engine::Ref<BendController>& bend) { return bend.Get() ? bend.Get()->bendConstraint.Get() : nullptr; }

class WeightCurves : public test::BuiltinPair {
public:
    // What a case puts on the stage: the component and the constraints whose weights follow the
    // hill, or stay at `off` when the case turns them off.
    struct Rigged {
        // Kept so that the component can be removed at the end of its case, before the next one is
        // put on the same actor.
        engine::Component* part = nullptr;
        // Must hold no null entries. The test asserts this before it reads any weight.
        std::vector<RigConstraint*> following;
    };
    // One row of the table. `make` is a function and not a finished component because the pair has
    // to be standing at the row's scales and distance before the component is put on the actor.
    struct Case {
        const char* name;
        float miraScale, tomasScale, apart;
        // When false, the constraints must still exist, but their weight is expected to be 0 in
        // every frame.
        bool on;
        std::function<Rigged(WeightCurves&)> make;
    };

    // Puts a component on Mira with the shared settings. Passing false for `isActor` makes it play
    // the target's side, which the shake and push rows expect to have no weight.
    template <class C> C* Scene(bool isActor = true) {
        return Put<C>(mira, [&](C& c) {
            c.isActor = isActor;
            c.settings = Settings();
        });
    }
};

TEST_F(WeightCurves, FollowTheCurvesAtTheClipsLoopingTime) {
    // Rows that differ in one input show what turns a component off. The rejected kiss follows the
    // hill at scales 1.3 and 1.0 but stays at 0 at 1.0 and 1.0, and the shake at the same scales
    // stays at 0 on the target side.
    const Case cases[] = {
        {"caress", 1.3f, 1.0f, 0.5f, true, [](WeightCurves& f) {
             auto* c = f.Scene<CaressTest>();
             return Rigged{c, {Chain(c->bend)}};
         }},
        {"rejected kiss", 1.3f, 1.0f, 0.6f, true, [](WeightCurves& f) {
             auto* c = f.Scene<RejectedKissTEST>();
             return Rigged{c, {Chain(c->bend)}};
         }},
        {"rejected kiss, same height", 1.0f, 1.0f, 0.6f, false, [](WeightCurves& f) {
             auto* c = f.Scene<RejectedKissTEST>();
             return Rigged{c, {Chain(c->bend)}};
         }},
        {"shake", 1.3f, 1.0f, 0.6f, true, [](WeightCurves& f) {
             auto* c = f.Scene<ShakeTest>();
             return Rigged{c, {Chain(c->bend), c->leftHand.Get(), c->rightHand.Get()}};
         }},
        {"shake, target side", 1.3f, 1.0f, 0.6f, false, [](WeightCurves& f) {
             auto* c = f.Scene<ShakeTest>(false);
             return Rigged{c, {Chain(c->bend), c->leftHand.Get(), c->rightHand.Get()}};
         }},
        {"kiss", 1.3f, 1.0f, 0.5f, true, [](WeightCurves& f) {
             auto* c = f.Scene<KissInteractionTest>();
             return Rigged{c, {Chain(c->bend), c->head.Get()}};
         }},
        {"shy kiss, bends", 1.3f, 1.0f, 0.5f, true, [](WeightCurves& f) {
             auto* c = f.Scene<KissShyInteractionTest>();
             // The shy kiss has no chain of its own to check: its bend belongs to the kiss
             // component it refers to, so the chain is reached through that.
             return Rigged{c, {Chain(c->kiss.Get()->bend)}};
         }},
        {"shy kiss, jumps instead", 1.0f, 1.5f, 0.5f, false, [](WeightCurves& f) {
             auto* c = f.Scene<KissShyInteractionTest>();
             // With the actor at 1.0 and the partner at 1.5 the bend chain is still there, and its
             // weight has to remain 0.
             return Rigged{c, {Chain(c->kiss.Get()->bend)}};
         }},
        {"tease", 1.0f, 1.3f, 0.7f, true, [](WeightCurves& f) {
             auto* c = f.Scene<TeaseInteractionTEST>();
             return Rigged{c, {Chain(c->bend)}};
         }},
        {"force choke", 1.3f, 1.0f, 1.0f, true, [](WeightCurves& f) {
             auto* c = f.Scene<ForceChokeInteractionTEST>();
             return Rigged{c, {Chain(c->bend)}};
         }},
        {"seated high five", 1.0f, 1.0f, 0.5f, true, [](WeightCurves& f) {
             auto* c = f.Scene<HighFiveSittingInteractionTEST>();
             return Rigged{c, {Chain(c->bend), c->hand.Get(), c->head.Get()}};
         }},
        {"hug", 1.0f, 1.3f, 0.45f, true, [](WeightCurves& f) {
             auto* c = f.Scene<HugTESTInteraction>();
             return Rigged{c, {c->rightUpperArm.Get(), c->leftUpperArm.Get(), c->rightHand.Get(), c->leftHand.Get()}};
         }},
        {"push", 1.0f, 1.0f, 0.6f, true, [](WeightCurves& f) {
             auto* c = f.Scene<PushTestController>();
             return Rigged{c, {c->leftHand.Get(), c->rightHand.Get(), c->torso.Get()}};
         }},
        {"push, target side", 1.0f, 1.0f, 0.6f, false, [](WeightCurves& f) {
             auto* c = f.Scene<PushTestController>(false);
             return Rigged{c, {c->leftHand.Get(), c->rightHand.Get(), c->torso.Get()}};
         }},
        {"hips", 1.0f, 1.0f, 0.8f, true, [](WeightCurves& f) {
             auto* c = f.Scene<HipsTest>();
             return Rigged{c, {c->hips.jumpConstraint.Get(), c->hips.leftFootConstraint.Get(), c->hips.rightFootConstraint.Get()}};
         }},
        {"reach, smaller partner", 1.3f, 1.0f, 0.7f, true, [](WeightCurves& f) {
             auto* c = f.Scene<AnimationTest>();
             return Rigged{c, {c->hand.Get(), c->head.Get(), c->torso.Get()}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stand(c.miraScale, c.tomasScale, c.apart);
        const Rigged rigged = c.make(*this);
        ASSERT_TRUE(rigged.part);
        // Stops the case at a missing constraint, which would otherwise crash the loop below.
        for (RigConstraint* k : rigged.following) ASSERT_TRUE(k);
        // `earliest` and `latest` start at the opposite ends so that the first frame replaces
        // them. `previous` starts below any clip time, so the first frame can't count as a wrap.
        float earliest = 1.0f, latest = 0.0f, previous = -1.0f;
        int wraps = 0;
        for (int frame = 0; frame < 60; ++frame) {
            Frames();
            // Read after the frame has run, so that the time and the weights compared below belong
            // to the same frame.
            const float t = AnimTime(mira);
            earliest = std::min(earliest, t);
            latest = std::max(latest, t);
            // Within a loop the time grows, so a drop, such as from 0.97 to 0.02, means the clip
            // has started again.
            if (t < previous) ++wraps;
            previous = t;
            for (RigConstraint* k : rigged.following) {
                EXPECT_NEAR(k->Weight(), c.on ? HillAt(t) : 0.0f, 1e-4f) << k->GetObject().Name() << " at " << t;
            }
        }
        // These three checks keep the weight comparison honest. Had the clip stood still, the
        // weights could match the hill at a single time and prove nothing about looping.
        EXPECT_GE(wraps, 1) << "the time loops with the clip";
        EXPECT_LT(earliest, 0.05f);
        EXPECT_GT(latest, 0.95f);
        Remove(rigged.part);
    }
}

TEST_F(WeightCurves, CaressHoldsTheHandAtFullWeightAndSameSizedReachIsOff) {
    Stand(1.3f, 1.0f, 0.5f);
    auto* caress = Scene<CaressTest>();
    Frames(10);
    // The hand is compared with exactly 1, although the settings hold hills for the hand curves as
    // well. Of this component's constraints, the table above checks the bend chain alone against
    // the hill.
    EXPECT_EQ(caress->hand.Get()->Weight(), 1.0f);
    Remove(caress);

    Stand(1.0f, 1.0f, 0.7f);
    auto* reach = Scene<AnimationTest>();
    // Taken before any of the 15 frames run, as the pose to compare with. A reach that still had
    // some weight would pull the hand away from it.
    const Vector3 rest = mira.animator->GetBoneTransform(engine::HumanBodyBones::RightHand)->Position();
    Frames(15);
    // At equal scales the whole rig is off, not just its constraints, and `follow` is off too. The
    // table's reach row uses 1.3 and 1.0 for this reason.
    EXPECT_EQ(reach->Rig()->Weight(), 0.0f);
    EXPECT_FALSE(reach->follow);
    EXPECT_LT(Vector3::Distance(mira.animator->GetBoneTransform(engine::HumanBodyBones::RightHand)->Position(), rest), 1e-4f)
        << "the animated pose shows";
}

TEST_F(WeightCurves, KissArmsFollowTheirOwnCurveFromTheProgramsTemplate) {
    auto data = InteractionsRigManagerData::Load();
    ASSERT_TRUE(data);
    auto kiss = data->GetController(InteractionTypeData("StandingNormal", "kiss", "Actor", "none"));
    ASSERT_TRUE(kiss);
    Stand(1.3f, 1.0f, 0.5f);
    // The settings come from the program's own kiss controller and not from `Settings`, so the
    // curves may differ from one another. The expected weights are therefore evaluated on the
    // component's own curves and not with `HillAt`.
    auto* c = Put<KissInteractionTest>(mira, [&](KissInteractionTest& k) { k.settings = kiss->settings; });
    ASSERT_TRUE(c->rightArm.Get() && c->leftArm.Get());
    for (int frame = 0; frame < 40; ++frame) {
        Frames();
        const float t = AnimTime(mira);
        // Each arm is held against its own `armCurve`, so mixing up the two sides would show
        // wherever their curves differ.
        for (ArmController* arm : {c->rightArm.Get(), c->leftArm.Get()}) {
            EXPECT_NEAR(arm->armConstraint.Get()->Weight(), arm->armCurve.Evaluate(t), 1e-4f);
        }
        // The head has no curve of its own here: it shares the one that drives the bend.
        EXPECT_NEAR(c->head.Get()->Weight(), c->bendCurve.Evaluate(t), 1e-4f);
    }
}

} // namespace
} // namespace qv
