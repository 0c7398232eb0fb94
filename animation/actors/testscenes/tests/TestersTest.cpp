// The two testers: one tries any of the program's interaction controllers in a test scene, by the
// actors' animation; the other builds an object's rig builder again.
#include "animation/actors/testscenes/tests/BuiltinPair.h"

#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/InteractionsRigManagerData.h"
#include "animation/actors/testscenes/InteractionControllerTester.h"
#include "animation/actors/testscenes/RigTester.h"

#include "engine/Scene.h"

namespace qv {
namespace {

using engine::Vector3;

class Testers : public test::BuiltinPair {};

TEST_F(Testers, TheControllerTesterRunsAProgramControllerOnTheAnimationLoop) {
    auto data = InteractionsRigManagerData::Load();
    ASSERT_TRUE(data);
    // The same actor is used for all eight passes, four kinds times two ways of handing over the
    // controller, so each pass has to leave it as it found it.
    for (const char* kind : {"kiss", "handshake", "tickle", "hug"}) {
        for (bool named : {true, false}) {
            SCOPED_TRACE(std::string(kind) + (named ? "" : ", found below the tester"));
            Stand(1.3f, 1.0f, 0.6f);
            auto tpl = data->GetController(InteractionTypeData("StandingNormal", kind, "Actor", "none"));
            ASSERT_TRUE(tpl);
            auto* tester = Put<InteractionControllerTester>(mira, [&](InteractionControllerTester& t) {
                auto* made = tpl->Instantiate(t.GetTransform());
                ASSERT_TRUE(made);
                // With `named` false the tester's `controller` is left unset here. The controller
                // read back further down then has to have been found by the tester itself among
                // the objects below it.
                if (named) t.controller = made;
            });
            auto* controller = dynamic_cast<BaseRigInteractionController*>(tester->controller.Get());
            ASSERT_TRUE(controller);
            auto* builder = mira.object->GetComponent<engine::RigBuilder>();
            ASSERT_TRUE(builder && builder->IsBuilt());
            // Exactly one layer is expected on every pass, so a layer left behind by the previous
            // kind would fail here.
            ASSERT_EQ(builder->Layers().size(), 1u);
            EXPECT_EQ(builder->Layers()[0].rig.Get(), controller->Rig());
            // Both start outside the range of a weight. If no frame fell into one of the time
            // windows below, the matching check would fail instead of passing unnoticed.
            float low = 2.0f, high = -1.0f;
            for (int frame = 0; frame < 60; ++frame) {
                Frames();
                const float t = AnimTime(mira);
                float w = 0.0f;
                // The strongest constraint stands for the whole rig, since the kinds don't share
                // one set of constraints. `high` therefore needs one constraint at full weight,
                // while `low` needs all of them to be weak in the same frame.
                for (engine::RigConstraint* k : controller->Rig()->Constraints()) w = std::max(w, k->Weight());
                if (t > 0.4f && t < 0.6f) high = std::max(high, w);
                if (t < 0.04f || t > 0.96f) low = std::min(low, w);
            }
            EXPECT_NEAR(high, 1.0f, 1e-4f) << "full weight mid-loop";
            EXPECT_LT(low, 0.25f) << "back near zero where each loop ends";
            // The clean-up runs while the controller still exists. The position is measured after
            // the removal and must be back at the origin, or the next pass would start displaced.
            controller->CleanUp();
            Remove(tester);
            EXPECT_LT(mira.object->GetTransform().Position().Magnitude(), 1e-5f) << "a slide is undone by the clean-up";
        }
    }
}

TEST_F(Testers, TheRigTesterBuildsTheBuilderOnItsObject) {
    auto* tester = mira.object->AddComponent<RigTester>();
    EXPECT_FALSE(tester->Rebuild()) << "no builder yet";
    auto* builder = mira.object->AddComponent<engine::RigBuilder>();
    engine::Object* rigObject = scene.CreateObject("Rig", &mira.object->GetTransform());
    auto* rig = rigObject->AddComponent<engine::Rig>();
    auto* ik = scene.CreateObject("ik", &rigObject->GetTransform())->AddComponent<engine::TwoBoneIKConstraint>();
    ik->root = mira.animator->GetBoneTransform(engine::HumanBodyBones::RightUpperArm);
    ik->mid = mira.animator->GetBoneTransform(engine::HumanBodyBones::RightLowerArm);
    ik->tip = mira.animator->GetBoneTransform(engine::HumanBodyBones::RightHand);
    ik->target = &scene.CreateObject("goal", &mira.object->GetTransform())->GetTransform();
    ik->target.Get()->SetLocalPosition({0.3f, 1.3f, 0.3f});
    // Adding a layer to the list doesn't build it. The distance check below relies on that: the
    // hand must still be away from the goal until `Rebuild` is called.
    builder->Layers().push_back({rig, true});
    Stand(1.0f, 1.0f, 0.8f);
    EXPECT_GT(Vector3::Distance(ik->tip.Get()->Position(), ik->target.Get()->Position()), 0.05f) << "not built: nothing solves";
    EXPECT_TRUE(tester->Rebuild());
    EXPECT_TRUE(builder->IsBuilt());
    Frames();
    EXPECT_TRUE(Reaches(*ik, ik->target.Get()->Position()));
}

} // namespace
} // namespace qv
