// The test-scene components that move the body: the hips placed at arm's reach with the arm length
// logged, the shy kiss's bend-or-jump with its logged bend value, the slide, and the animation each
// side of the pair is given.
#include "animation/actors/testscenes/tests/BuiltinPair.h"

#include "animation/actors/BendController.h"
#include "animation/actors/InteractionsRigManagerData.h"
#include "animation/actors/SlideInteraction.h"
#include "animation/actors/testscenes/CaressTest.h"
#include "animation/actors/testscenes/HipsTest.h"
#include "animation/actors/testscenes/KissInteractionTest.h"
#include "animation/actors/testscenes/KissShyInteractionTest.h"
#include "animation/actors/testscenes/PushTestController.h"
#include "animation/actors/testscenes/TeaseInteractionTEST.h"

#include "engine/Log.h"
#include "host/helpers/TransformHelp.h"

#include <functional>
#include <string>

namespace qv {
namespace {

using engine::Vector3;

using B = engine::HumanBodyBones;

// Adds waiting and bone look-ups to the pair's fixture. The bones are read from the animator at
// each call, so a position has to be stored before a component is put on if it is to serve as the
// rest pose.
class BodyScenes : public test::BuiltinPair {
public:
    // Runs frames until the clip is near its middle, where Hill() is flat at 1. At 30 frames a
    // second the window is about six frames wide, so a one-second clip cannot step over it. When
    // the time is already inside, no frame runs.
    void ToHold() {
        while (!(AnimTime(mira) > 0.4f && AnimTime(mira) < 0.6f)) Frames();
    }
    Vector3 Bone(const test::Performer& p, B bone) const { return p.animator->GetBoneTransform(bone)->Position(); }
};

TEST_F(BodyScenes, HipsGoToArmsReachFromThePartnerWithTheFeetPlanted) {
    float armAtOne = 0.0f;
    for (float apart : {0.9f, 0.5f}) {
        SCOPED_TRACE(apart);
        Stand(1.0f, 1.0f, apart);
        // Taken before the component is put on, since it moves the hips.
        const Vector3 hipsRest = Bone(mira, B::Hips), leftFoot = Bone(mira, B::LeftFoot), rightFoot = Bone(mira, B::RightFoot);
        // Measured by way of the hand's parent, which need not be the lower arm bone itself; if it
        // is, the middle piece is zero and the sum is the plain two-bone length.
        const float arm = Vector3::Distance(Bone(mira, B::RightUpperArm), Bone(mira, B::RightLowerArm)) +
                          Vector3::Distance(Bone(mira, B::RightLowerArm), mira.animator->GetBoneTransform(B::RightHand)->Parent()->Position()) +
                          Vector3::Distance(mira.animator->GetBoneTransform(B::RightHand)->Parent()->Position(), Bone(mira, B::RightHand));
        // Opened before Put, because the arm length is logged while the component wakes there and
        // the check below runs no frame first.
        engine::LogCapture log;
        auto* hips = Put<HipsTest>(mira, [](HipsTest& h) { h.settings = {{"hipsCurve", test::Hill()}}; });
        EXPECT_NEAR(hips->ArmLength(), arm, 1e-4f) << "the right arm's bones, upper arm to hand";
        armAtOne = arm;
        EXPECT_TRUE(log.Contains("arm length: " + std::to_string(hips->ArmLength())));
        ToHold();
        // One more frame, as the pose is solved with the targets that the frame before left.
        Frames();
        const Vector3 at = Bone(mira, B::Hips);
        // Tomas stands at z = apart, and the hips stop an arm and 5 cm short of him. With an arm
        // of 0.55, a gap of 0.9 would put them at 0.3 and a gap of 0.5 at -0.1, behind where she
        // stood.
        EXPECT_NEAR(at.z, apart - (arm + 0.05f), 1e-3f);
        EXPECT_NEAR(at.x, hipsRest.x, 1e-3f);
        EXPECT_NEAR(at.y, hipsRest.y, 1e-3f) << "the hips keep their height";
        // Planted where they stood, or as near as the legs reach from the hips' new place.
        EXPECT_TRUE(Reaches(*hips->hips.leftFootConstraint.Get(), leftFoot));
        EXPECT_TRUE(Reaches(*hips->hips.rightFootConstraint.Get(), rightFoot));
        Remove(hips);
    }
    // A bigger actor: the arm length in the world's measure.
    Stand(1.3f, 1.0f, 0.9f);
    auto* big = Put<HipsTest>(mira, [](HipsTest& h) { h.settings = {{"hipsCurve", test::Hill()}}; });
    // Both passes above ran at scale one, so whichever stored its arm last will do: an arm of 0.5
    // there has to measure 0.65 here.
    EXPECT_NEAR(big->ArmLength(), armAtOne * 1.3f, 1e-4f);
}

TEST_F(BodyScenes, ShyKissBendsOrJumpsLogsItsBendValueAndSlidesOnTheActorsSide) {
    auto data = InteractionsRigManagerData::Load();
    ASSERT_TRUE(data);
    // The target case is given these actor settings too, so the cases differ only in the two
    // scales and the side.
    auto shy = data->GetController(InteractionTypeData("StandingNormal", "kissshy", "Actor", "none"));
    ASSERT_TRUE(shy);
    // The last two flags are the expected outcome. A much larger Mira bends, a much smaller one
    // jumps on either side, and a nearly equal pair does neither.
    struct Case {
        float miraScale, tomasScale;
        bool isActor, bends, jumps;
    } cases[] = {
        {1.3f, 1.0f, true, true, false},
        {1.0f, 1.5f, true, false, true},
        {1.0f, 1.5f, false, false, true},
        {1.0f, 1.1f, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.miraScale) + "/" + std::to_string(c.tomasScale) + (c.isActor ? " actor" : " target"));
        Stand(c.miraScale, c.tomasScale, 0.8f);
        const float hipsRest = Bone(mira, B::Hips).y;
        // The same height ratio the component is expected to log, worked out before it is put on:
        // heights of 1.95 and 1.5 give 0.3. The log is compared as text, so the two must agree to
        // the six decimals that to_string prints.
        const float v = InteractionTestScene::CalcHumanoidHeight(mira.animator) / InteractionTestScene::CalcHumanoidHeight(tomas.animator) - 1.0f;
        engine::LogCapture log;
        auto* kiss = Put<KissShyInteractionTest>(mira, [&](KissShyInteractionTest& k) {
            k.isActor = c.isActor;
            k.settings = shy->settings;
        });
        Frames();
        EXPECT_TRUE(log.Contains(std::to_string(v) + " " + mira.object->Name())) << "the bend value, then the parent's name";
        ToHold();
        Frames();
        const KissShyInteraction& k = *kiss->kiss.Get();
        EXPECT_EQ(k.jump.shouldBend, c.bends);
        EXPECT_EQ(k.jump.shouldJump, c.jumps);
        EXPECT_EQ(k.bend.Get()->bendConstraint.Get()->Weight(), c.bends ? 1.0f : 0.0f);
        if (c.jumps) {
            EXPECT_GT(Bone(mira, B::Hips).y, hipsRest + 0.05f) << "up towards the mouth";
        } else {
            EXPECT_NEAR(Bone(mira, B::Hips).y, hipsRest, 0.05f);
        }
        // Stand puts her at the origin, so her z is the whole distance slid.
        const float moved = mira.object->GetTransform().Position().z;
        if (c.isActor) {
            EXPECT_GT(moved, 0.05f) << "slid towards the partner";
        } else {
            // Compared exactly, since the target side must not be moved at all.
            EXPECT_EQ(moved, 0.0f);
        }
        // The head's source has to sit on the partner's mouth in each case, also where she neither
        // bends nor jumps.
        EXPECT_LT(Vector3::Distance(k.head.Get()->source.Get()->Position(),
                                    TransformHelp::FindChildRecursive(&tomas.object->GetTransform(), "mouth")->Position()),
                  1e-4f);
        Remove(kiss);
    }
}

TEST_F(BodyScenes, TeaseSlidesWithTheLoopAndBendsDown) {
    Stand(1.3f, 1.0f, 1.2f);
    auto* tease = Put<TeaseInteractionTEST>(mira, [](TeaseInteractionTEST& t) {
        t.settings = {{"bendCurve", test::Hill()}, {"slide", {{"maxSlide", 0.3}, {"reachPadding", 0.1}, {"hipsWeightCurve", test::Hill()}}}};
    });
    const float headRest = Bone(mira, B::Head).y;
    // Both start at or beyond the far end of the slide's range of 0 to 0.3, so the first frame
    // already replaces the nearest.
    float nearest = 1.0f, furthest = 0.0f;
    // Sixty frames are two loops of the one-second clip, so the slide's return is seen as well as
    // its hold.
    for (int frame = 0; frame < 60; ++frame) {
        Frames();
        const float z = mira.object->GetTransform().Position().z;
        // Checked against the time of the same frame, as the slide moves the object itself and
        // does not wait for a later solve. At time 0.1 the hill is at 0.5, so she stands at 0.15.
        EXPECT_NEAR(z, 0.3f * test::HillAt(AnimTime(mira)), 1e-4f);
        nearest = std::min(nearest, z);
        furthest = std::max(furthest, z);
    }
    EXPECT_LT(nearest, 0.05f) << "back near the start as each loop ends";
    EXPECT_NEAR(furthest, 0.3f, 1e-4f) << "never more than the largest slide";
    ToHold();
    Frames();
    EXPECT_LT(Bone(mira, B::Head).y, headRest - 0.05f) << "the taller one bends down";
    Remove(tease);
    // Remove calls CleanUp before it destroys the holder. The component is gone by now, so only
    // the object's own position is read.
    EXPECT_EQ(mira.object->GetTransform().Position().z, 0.0f) << "clean-up puts her back";
}

TEST_F(BodyScenes, EachSideGetsItsAnimationAndTheRigLoopsWithIt) {
    // The clips last 2 and 0.5 seconds against the fixture's one, so the loop time also shows
    // whether the rig follows the new clip's length.
    auto actorClip = test::ReachClip("actor", 2.0f), targetClip = test::ReachClip("target", 0.5f);
    struct Case {
        const char* name;
        bool isActor;
        std::function<engine::Component*(BodyScenes&, bool)> make;
        const engine::AnimatorController* expected;  // null: the clip stays
    };
    // Generic because the caress and the kiss are separate classes with the same field names; the
    // push names its controllers differently and is filled in by hand below.
    auto sides = [&](auto* c, bool isActor) {
        c->isActor = isActor;
        c->actorOverride = actorClip;
        c->targetOverride = targetClip;
        c->settings = {{"bendCurve", test::Hill()}};
    };
    // The actor's side of the kiss expects no change even though an actor override is set, so the
    // clip from Stand must still be playing there.
    const Case cases[] = {
        {"caress, actor", true, [&](BodyScenes& f, bool a) { return f.Put<CaressTest>(f.mira, [&](CaressTest& c) { sides(&c, a); }); }, actorClip.get()},
        {"caress, target", false, [&](BodyScenes& f, bool a) { return f.Put<CaressTest>(f.mira, [&](CaressTest& c) { sides(&c, a); }); }, targetClip.get()},
        {"kiss, actor", true, [&](BodyScenes& f, bool a) { return f.Put<KissInteractionTest>(f.mira, [&](KissInteractionTest& c) { sides(&c, a); }); }, nullptr},
        {"kiss, target", false, [&](BodyScenes& f, bool a) { return f.Put<KissInteractionTest>(f.mira, [&](KissInteractionTest& c) { sides(&c, a); }); }, targetClip.get()},
        {"push, actor", true, [&](BodyScenes& f, bool a) {
             return f.Put<PushTestController>(f.mira, [&](PushTestController& c) {
                 c.isActor = a;
                 c.actorAnimatorController = actorClip;
                 c.targetAnimatorController = targetClip;
             });
         }, actorClip.get()},
        {"push, target", false, [&](BodyScenes& f, bool a) {
             return f.Put<PushTestController>(f.mira, [&](PushTestController& c) {
                 c.isActor = a;
                 c.actorAnimatorController = actorClip;
                 c.targetAnimatorController = targetClip;
             });
         }, targetClip.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stand(1.3f, 1.0f, 0.6f);
        engine::Component* part = c.make(*this, c.isActor);
        EXPECT_EQ(mira.animator->Controller(), c.expected ? c.expected : clip.get());
        // A null expectation matches neither clip and falls through to the one second of the
        // fixture's own.
        const float seconds = c.expected == actorClip.get() ? 2.0f : c.expected == targetClip.get() ? 0.5f : 1.0f;
        Frames(20);
        // A new controller starts its clip when the scene wakes; the old one plays on from Stand.
        const float elapsed = (c.expected ? 20.0f : 22.0f) / 30.0f;
        // Only the fraction of a loop counts. After 20 frames, 0.667 s is 0.333 of the long clip
        // and 1.333 loops of the short one, again 0.333; the kept clip, with the two frames Stand
        // ran, is at 0.733.
        EXPECT_NEAR(AnimTime(mira), elapsed / seconds - std::floor(elapsed / seconds), 0.04f);
        Remove(part);
    }
}

TEST_F(BodyScenes, PushRunsItsHipsTestOnTheActorsSideOnlyAndLeansInToASmallerPartner) {
    for (bool isActor : {true, false}) {
        SCOPED_TRACE(isActor);
        Stand(1.3f, 1.0f, 0.7f);
        const Vector3 head = Bone(mira, B::Head);
        // Filled in from inside the configure step, which runs before Put returns.
        PushTestController* push = nullptr;
        HipsTest* hips = nullptr;
        push = Put<PushTestController>(mira, [&](PushTestController& p) {
            p.isActor = isActor;
            p.settings = {{"handWeightCurve", test::Hill()}, {"torsoWeightCurve", test::Hill()}};
            // Added while the holder is still inactive, so the push finds its hips test already
            // set when it wakes. Put gives a partner only to the component it creates, so this
            // one's is set by hand.
            hips = p.GetObject().AddComponent<HipsTest>();
            hips->other = tomas.object;
            hips->settings = {{"hipsCurve", test::Hill()}};
            p.hipsTest = hips;
        });
        // Read before any frame runs: the side is settled as the holder wakes.
        EXPECT_EQ(hips->Enabled(), isActor);
        Frames();
        // Measured from the head as it was before the push, as the lean moves the head itself.
        const Vector3 lean = push->torso.Get()->target.Get()->Position() - head;
        // Expected on both sides: 0.1 times her scale of 1.3 is 0.13.
        EXPECT_NEAR(lean.z, 0.1f * 1.3f, 1e-3f) << "10 cm in the actor's own measure";
        ToHold();
        // The hips constraint carries no weight on the target's side, where the hips test stays
        // disabled.
        EXPECT_NEAR(hips->hips.jumpConstraint.Get()->Weight(), isActor ? 1.0f : 0.0f, 1e-6f);
        Remove(push);
    }
}

} // namespace
} // namespace qv
