// The hands of the test-scene components at full weight: each reaches the point on the partner its
// scene names (or points at it, stretched, when it is out of reach), and lands on the right bone.
#include "animation/actors/testscenes/tests/BuiltinPair.h"

#include "animation/actors/testscenes/AnimationTest.h"
#include "animation/actors/testscenes/CaressTest.h"
#include "animation/actors/testscenes/HighFiveSittingInteractionTEST.h"
#include "animation/actors/testscenes/HugTESTInteraction.h"
#include "animation/actors/testscenes/PushTestController.h"
#include "animation/actors/testscenes/ShakeTest.h"

#include "host/helpers/TransformHelp.h"

#include <functional>

namespace qv {
namespace {

using engine::Vector3;

using B = engine::HumanBodyBones;
using engine::TwoBoneIKConstraint;

// Each case builds a scene and returns its component with the hands to check, so that one loop can
// test scenes of different classes.
class HandContact : public test::BuiltinPair {
public:
    // A hand constraint and where on the partner its target should be, as the scene names it.
    struct Hand {
        // Owned by the scene's object, so it is valid only until Remove.
        TwoBoneIKConstraint* ik;
        // A function and not a stored point, so that the partner's bone is read when the hand is
        // checked and not when the scene is made.
        std::function<Vector3()> where;
    };
    struct Case {
        const char* name;
        float miraScale, tomasScale, apart;
        // Takes the fixture as an argument, so the table's entries need capture nothing; the
        // component comes back as its base type for Remove.
        std::function<std::pair<engine::Component*, std::vector<Hand>>(HandContact&)> make;
    };

    Vector3 TomasBone(B bone) const { return tomas.animator->GetBoneTransform(bone)->Position(); }
    Vector3 MiraRight() const { return mira.object->GetTransform().Right(); }

    // Puts a scene on Mira with the same hill for every curve. The optional step runs last, so a
    // case can replace any of these settings before the component wakes.
    template <class C> C* Scene(std::function<void(C&)> more = {}) {
        return Put<C>(mira, [&](C& c) {
            engine::Json s = engine::Json::object();
            // The scenes name their curves differently, so one list covers them all.
            for (const char* curve : {"bendCurve", "handCurve", "handWeightCurve", "torsoWeightCurve", "torsoCurve"}) s[curve] = test::Hill();
            c.settings = s;
            if (more) more(c);
        });
    }
};

TEST_F(HandContact, HandsReachWhatTheirScenesName) {
    const Case cases[] = {
        {"caress: the left hand to the partner's mouth", 1.3f, 1.0f, 0.5f, [](HandContact& f) {
             auto* c = f.Scene<CaressTest>();
             engine::Transform* mouth = TransformHelp::FindChildRecursive(&f.tomas.object->GetTransform(), "mouth");
             // The mouth's transform is captured by value, because the function outlives this
             // call.
             return std::pair{static_cast<engine::Component*>(c), std::vector<Hand>{{c->hand.Get(), [mouth] { return mouth->Position(); }}}};
         }},
        {"shake: each hand to the opposite upper arm, 5 cm out", 1.0f, 1.0f, 0.55f, [](HandContact& f) {
             auto* c = f.Scene<ShakeTest>();
             // Mira faces +z, so her right is +x, and Tomas faces her with his right arm on her
             // left. Her left hand therefore aims 5 cm to the -x side of his right arm and her
             // right hand 5 cm to the +x side of his left.
             return std::pair{static_cast<engine::Component*>(c),
                              std::vector<Hand>{{c->leftHand.Get(), [&f] { return f.TomasBone(B::RightUpperArm) - f.MiraRight() * 0.05f; }},
                                                {c->rightHand.Get(), [&f] { return f.TomasBone(B::LeftUpperArm) + f.MiraRight() * 0.05f; }}}};
         }},
        {"push: each hand to the opposite shoulder", 1.0f, 1.0f, 0.6f, [](HandContact& f) {
             auto* c = f.Scene<PushTestController>();
             return std::pair{static_cast<engine::Component*>(c),
                              std::vector<Hand>{{c->leftHand.Get(), [&f] { return f.TomasBone(B::RightUpperArm); }},
                                                {c->rightHand.Get(), [&f] { return f.TomasBone(B::LeftUpperArm); }}}};
         }},
        {"seated high five: the right palm to the partner's left", 1.0f, 1.0f, 0.45f, [](HandContact& f) {
             auto* c = f.Scene<HighFiveSittingInteractionTEST>();
             return std::pair{static_cast<engine::Component*>(c),
                              std::vector<Hand>{{c->hand.Get(), [&f] { return f.TomasBone(B::LeftMiddleProximal); }}}};
         }},
        {"seated high five, left", 1.0f, 1.0f, 0.45f, [](HandContact& f) {
             // The side is chosen in the optional step, before the component wakes; the goal then
             // changes to the partner's other hand.
             auto* c = f.Scene<HighFiveSittingInteractionTEST>([](HighFiveSittingInteractionTEST& h) { h.useLeft = true; });
             return std::pair{static_cast<engine::Component*>(c),
                              std::vector<Hand>{{c->hand.Get(), [&f] { return f.TomasBone(B::RightMiddleProximal); }}}};
         }},
        {"hug: hands past the opposite shoulders", 1.0f, 1.0f, 0.45f, [](HandContact& f) {
             auto* c = f.Scene<HugTESTInteraction>();
             // Ten centimetres ahead of Mira, which is past Tomas's shoulders. It is worked out
             // once and copied into both functions, as she does not turn.
             const Vector3 z = f.mira.object->GetTransform().Forward() * 0.1f;
             return std::pair{static_cast<engine::Component*>(c),
                              std::vector<Hand>{{c->rightHand.Get(), [&f, z] { return f.TomasBone(B::LeftUpperArm) + z; }},
                                                {c->leftHand.Get(), [&f, z] { return f.TomasBone(B::RightUpperArm) + z; }}}};
         }},
        {"hug a taller partner: lowered by the height gap", 1.0f, 1.35f, 0.45f, [](HandContact& f) {
             auto* c = f.Scene<HugTESTInteraction>();
             const Vector3 z = f.mira.object->GetTransform().Forward() * 0.1f;
             // How much taller Tomas is: heights of 2.1 and 1.6 give 0.5, and both goals then lie
             // half a metre below the points used for an equal pair.
             const float gap = InteractionTestScene::CalcHumanoidHeight(f.tomas.animator) - InteractionTestScene::CalcHumanoidHeight(f.mira.animator);
             const Vector3 down(0, gap, 0);
             return std::pair{static_cast<engine::Component*>(c),
                              std::vector<Hand>{{c->rightHand.Get(), [&f, z, down] { return f.TomasBone(B::LeftUpperArm) + z - down; }},
                                                {c->leftHand.Get(), [&f, z, down] { return f.TomasBone(B::RightUpperArm) + z - down; }}}};
         }},
        {"reach to a smaller partner: hand in hand", 1.3f, 1.0f, 0.7f, [](HandContact& f) {
             auto* c = f.Scene<AnimationTest>();
             return std::pair{static_cast<engine::Component*>(c), std::vector<Hand>{{c->hand.Get(), [&f] { return f.TomasBone(B::RightHand); }}}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets scales, places and clip anew, so nothing of these carries over from the case
        // before.
        Stand(c.miraScale, c.tomasScale, c.apart);
        auto [part, hands] = c.make(*this);
        ASSERT_TRUE(part);
        // Into the hold of the second loop; the pose of a frame is solved with the targets the frame
        // before left, and Tomas stands still.
        while (!(AnimTime(mira) > 0.4f && AnimTime(mira) < 0.6f)) Frames();
        Frames();
        for (const Hand& hand : hands) {
            // Stops the test before the lines below would follow an empty target.
            ASSERT_TRUE(hand.ik && hand.ik->target.Get());
            // Exactly one, as the hill is flat here; at less weight the arm would stop short and
            // the reach check would mean nothing.
            EXPECT_EQ(hand.ik->Weight(), 1.0f);
            const Vector3 goal = hand.ik->target.Get()->Position();
            // Two separate checks: first that the scene put its target on the named point, then
            // that the arm follows it. A failure so tells a misplaced target from a badly solved
            // limb.
            EXPECT_LT(Vector3::Distance(goal, hand.where()), 1e-3f) << hand.ik->GetObject().Name() << " aims at the named point";
            EXPECT_TRUE(Reaches(*hand.ik, goal));
        }
        // The rigs have to go before the next case, which measures and poses the same two bodies.
        Remove(part);
    }
}

TEST_F(HandContact, TheHighFivePalmTakesThePartnersTurnedHalfRoundAndTheHugTurnsRoundTheBack) {
    Stand(1.0f, 1.0f, 0.4f);
    auto* five = Scene<HighFiveSittingInteractionTEST>();
    while (!(AnimTime(mira) > 0.4f && AnimTime(mira) < 0.6f)) Frames();
    // One frame past the wait, so that the hand is solved with a target placed during the hold.
    Frames();
    const engine::Quaternion want =
        tomas.animator->GetBoneTransform(B::LeftMiddleProximal)->Rotation() * engine::Quaternion::AngleAxis(180.0f, Vector3::Right());
    // A quaternion and its negative are the same turn, hence the absolute value. Above 0.999 the
    // two are within about 5 degrees of each other.
    EXPECT_GT(std::fabs(engine::Quaternion::Dot(five->hand.Get()->tip.Get()->Rotation(), want)), 0.999f);
    Remove(five);

    // The taller Tomas makes this the hug that turns the hand and does not aim at the shoulders,
    // as the last two checks expect.
    Stand(1.0f, 1.35f, 0.45f);
    // The turn the animation gives the hand when the scene starts, turned on by the scene's own.
    const engine::Quaternion turned = mira.animator->GetBoneTransform(B::RightHand)->Rotation() * engine::Quaternion::Euler(0, 0, 90);
    auto* hug = Scene<HugTESTInteraction>([](HugTESTInteraction& h) { h.rightHandRotation = {0, 0, 90}; });
    // One and a half loops of the clip. If the turn were added again each frame, the second would
    // already be 90 degrees off, with a dot product of about 0.71; the limit allows under 2
    // degrees.
    for (int frame = 0; frame < 45; ++frame) {
        Frames();
        EXPECT_GT(std::fabs(engine::Quaternion::Dot(hug->rightHand.Get()->target.Get()->Rotation(), turned)), 0.9999f)
            << "the same turn every frame, not one more each time";
    }
    EXPECT_FALSE(hug->targetShoulders);
    EXPECT_EQ(hug->rightHand.Get()->targetRotationWeight, 1.0f);
}

} // namespace
} // namespace qv
