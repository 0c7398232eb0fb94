// The interaction rig on the two built-in characters: each interaction set up through the actors'
// rig managers and run on the playback clock. The hands and heads reach what their controllers
// aim them at (or point at it, stretched, when it is out of reach), the weights rise and fall with
// the progress, and afterwards both actors stand where they started in their animated pose.
#include "tools/builtin_content/BuiltinContent.h"
#include "tools/builtin_content/HumanoidActor.h"
#include "tools/builtin_content/tests/BuiltinActorsFixture.h"

#include "animation/AnimationUtilities.h"
#include "animation/actors/ActorAnimations.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/InteractionCommand.h"
#include "animation/actors/BuiltinActorDecorator.h"
#include "animation/actors/InteractionsRigManager.h"
#include "content/ActorContent.h"
#include "content/ContentLoaderFactory.h"
#include "content/ContentMeta.h"
#include "content/SceneContent.h"
#include "content/SceneInstance.h"
#include "content/tests/DatabaseTestUtil.h"
#include "engine/Animator.h"
#include "engine/AnimatorController.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Light.h"
#include "engine/PngCodec.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "host/files/InternalFileHandle.h"
#include "manuscript/RenderTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <cmath>
#include <thread>

namespace qv {
namespace {

namespace fs = std::filesystem;
using tools::BuiltinContent;
using engine::Vector3;
using test::Performer;

class InteractionRig : public test::BuiltinActorsFixture {
protected:
    void SetUp() override {
        BuiltinActorsFixture::SetUp();
        if (HasFatalFailure()) return;
        for (Performer* p : {&mira, &tomas}) {
            p->manager = p->object->AddComponent<InteractionsRigManager>();
            p->manager->Init();
        }
    }
    void TearDown() override {
        RenderTime::SetCurrentTimeMS(0);
        BuiltinActorsFixture::TearDown();
    }

    // Mira at the origin facing +z, Tomas `apart` in front of her facing her; heights by scale.
    void Stand(float miraScale, float tomasScale, float apart) {
        mira.object->GetTransform().SetPosition({0, 0, 0});
        mira.object->GetTransform().SetRotation(engine::Quaternion::Euler(0, 0, 0));
        mira.object->GetTransform().SetLocalScale(Vector3::One() * miraScale);
        tomas.object->GetTransform().SetPosition({0, 0, apart});
        tomas.object->GetTransform().SetRotation(engine::Quaternion::Euler(0, 180, 0));
        tomas.object->GetTransform().SetLocalScale(Vector3::One() * tomasScale);
        RenderTime::SetCurrentTimeMS(1000);
        Frames(2);
    }

    // Moves the playback clock on and runs one frame.
    void At(int ms) {
        RenderTime::SetCurrentTimeMS(ms);
        Frames();
    }

    static std::vector<engine::RigConstraint*> Active(const Performer& p) {
        auto* c = dynamic_cast<BaseRigInteractionController*>(p.manager->ActiveController());
        return c && c->Rig() ? c->Rig()->Constraints() : std::vector<engine::RigConstraint*>{};
    }

};

TEST_F(InteractionRig, BuiltInActorsCarryTheHumanBonesTheRigUses) {
    for (const Performer* p : {&mira, &tomas}) {
        for (auto bone : {engine::HumanBodyBones::Hips, engine::HumanBodyBones::Spine, engine::HumanBodyBones::Head,
                          engine::HumanBodyBones::LeftToes, engine::HumanBodyBones::RightHand, engine::HumanBodyBones::RightIndexDistal,
                          engine::HumanBodyBones::RightMiddleIntermediate}) {
            EXPECT_TRUE(p->animator->GetBoneTransform(bone)) << static_cast<int>(bone);
        }
        EXPECT_EQ(p->manager->InnitedControllers().size(), 20u) << "one controller per entry of the rig data";
        EXPECT_EQ(p->manager->Builder()->Layers().size(), 20u) << "each with its rig as a layer";
    }
    Stand(1.0f, 1.0f, 1.0f);
    EXPECT_NEAR(AnimationUtilities::GetHeightEstimate(mira.animator), 1.53f * 0.96f, 0.01f);
    EXPECT_NEAR(AnimationUtilities::GetHeightEstimate(tomas.animator), 1.53f * 1.04f, 0.01f);
}

struct Case {
    const char* interaction;
    bool withTarget;   // Tomas takes the target role
    float miraScale, tomasScale, apart;
    bool bends;        // Mira's spine chain comes to full weight
    int reaching;      // Mira's limb constraints that come to full weight
};

// Each interaction run for two seconds: a late frame every 100 ms.
TEST_F(InteractionRig, EachInteractionReachesRisesAndFallsAndLeavesTheActorsWhereTheyStood) {
    const Case cases[] = {
        {"hug", true, 1.0f, 1.25f, 0.6f, true, 2},           // clearly taller partner: hands round the back, stretching up
        {"hug", true, 1.3f, 1.0f, 0.6f, true, 2},            // taller actor: hands on the shoulders, bends
        {"hug", true, 1.0f, 1.0f, 0.6f, false, 0},           // about the same height: animation only
        {"tickle", false, 1.0f, 1.0f, 0.6f, true, 2},
        {"tease", false, 1.0f, 1.3f, 0.7f, true, 1},
        {"push", false, 1.0f, 1.2f, 0.7f, true, 2},
        {"shake", false, 1.0f, 1.3f, 0.6f, true, 2},
        {"pat", false, 1.3f, 1.0f, 0.7f, true, 1},
        {"slap", false, 1.0f, 1.0f, 0.7f, false, 1},
        {"slap", false, 1.0f, 1.5f, 0.7f, false, 1},         // much shorter: crouches and jumps instead of bending
        {"handshake", true, 1.3f, 1.0f, 0.8f, true, 1},      // the taller one takes the hand
        {"handshake", true, 1.0f, 1.0f, 0.8f, false, 0},     // equal heights: no hand IK, no bend
        {"highfive", false, 1.0f, 1.0f, 0.7f, false, 1},
        {"caress", true, 1.3f, 1.0f, 0.6f, true, 1},
        {"kiss", true, 1.3f, 1.0f, 0.5f, true, 0},
        {"kissshy", true, 1.3f, 1.0f, 0.5f, true, 0},
        {"kissshy", true, 1.0f, 1.5f, 0.5f, false, 0},       // jumps
        {"eskimokiss", true, 1.3f, 1.0f, 0.5f, true, 1},
        {"rejectedkiss", false, 1.3f, 1.0f, 0.6f, true, 0},
        {"forcechoke", false, 1.3f, 1.0f, 1.0f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.interaction) + " " + std::to_string(c.miraScale) + "/" + std::to_string(c.tomasScale));
        Stand(c.miraScale, c.tomasScale, c.apart);
        const Vector3 miraStart = mira.object->GetTransform().Position(), tomasStart = tomas.object->GetTransform().Position();
        const Vector3 handStart = mira.animator->GetBoneTransform(engine::HumanBodyBones::RightHand)->Position();
        mira.manager->Setup(tomas.object, 2000, "StandingNormal", c.interaction, "Actor", "none");
        if (c.withTarget) tomas.manager->Setup(mira.object, 2000, "StandingNormal", c.interaction, "Target", "none");
        ASSERT_TRUE(mira.manager->ActiveController()) << "the rig data has an entry";
        if (c.withTarget) {
            ASSERT_TRUE(tomas.manager->ActiveController());
        }

        int full = 0;
        bool bent = false;
        float weightAtTenth = -1.0f;
        for (int ms = 1100; ms <= 3000; ms += 100) {
            At(ms);
            if (ms == 3000) break;
            const float t = (ms - 1000) / 2000.0f;
            // The pose of this frame was solved with the targets and weights of the last one.
            if (ms == 1200) {
                for (engine::RigConstraint* k : Active(mira)) weightAtTenth = std::max(weightAtTenth, k->Weight());
            }
            if (std::fabs(t - 0.5f) > 1e-3f) continue;
            // The next frame solves with the targets as this one's late update left them.
            std::map<engine::RigConstraint*, Vector3> goals;
            for (engine::RigConstraint* k : Active(mira)) {
                if (auto* ik = dynamic_cast<engine::TwoBoneIKConstraint*>(k); ik && ik->target.Get()) goals[k] = ik->target.Get()->Position();
                if (auto* aim = dynamic_cast<engine::MultiAimConstraint*>(k); aim && aim->source.Get()) goals[k] = aim->source.Get()->Position();
            }
            At(ms);
            for (engine::RigConstraint* k : Active(mira)) {
                if (k->Weight() < 0.999f) continue;
                if (auto* chain = dynamic_cast<engine::ChainIKConstraint*>(k); chain && k->GetObject().Name() == "BendSpine") {
                    bent = true;
                    continue;
                }
                engine::Transform *tip = nullptr, *root = nullptr;
                float length = 0.0f;
                if (auto* ik = dynamic_cast<engine::TwoBoneIKConstraint*>(k)) {
                    tip = ik->tip.Get();
                    root = ik->root.Get();
                    if (!tip || !root || !goals.count(k)) continue;
                    length = Vector3::Distance(root->Position(), ik->mid.Get()->Position()) +
                             Vector3::Distance(ik->mid.Get()->Position(), tip->Position());
                } else if (auto* aim = dynamic_cast<engine::MultiAimConstraint*>(k)) {
                    const engine::Transform* head = aim->constrainedObject.Get();
                    ASSERT_TRUE(head && goals.count(k));
                    const Vector3 to = (goals[k] - head->Position()).Normalized();
                    EXPECT_GT(Vector3::Dot(head->Forward(), to), 0.999f) << k->GetObject().Name() << " looks at its target";
                    continue;
                } else {
                    continue;
                }
                if (k->GetObject().Name().find("Foot") != std::string::npos) continue;
                ++full;
                const float gap = Vector3::Distance(root->Position(), goals[k]);
                const float miss = Vector3::Distance(tip->Position(), goals[k]);
                if (gap < length - 0.01f) {
                    EXPECT_LT(miss, 0.01f) << k->GetObject().Name() << " reaches its target";
                } else {
                    EXPECT_NEAR(miss, gap - length, 0.01f) << k->GetObject().Name() << " stretches towards its target";
                }
            }
        }
        EXPECT_EQ(full, c.reaching);
        EXPECT_EQ(bent, c.bends);
        if (c.reaching > 0 || c.bends) {
            EXPECT_GT(weightAtTenth, 0.3f) << "weights rise over the first tenth";
            EXPECT_LT(weightAtTenth, 0.999f);
        }
        // Progress 1 ends it: every layer off, the actors back at their places and in their
        // animated pose.
        EXPECT_FALSE(mira.manager->IsSetup());
        EXPECT_FALSE(mira.manager->ActiveController());
        for (const engine::RigLayer& layer : mira.manager->Builder()->Layers()) EXPECT_FALSE(layer.active);
        At(3100);
        EXPECT_LT(Vector3::Distance(mira.object->GetTransform().Position(), miraStart), 1e-5f);
        EXPECT_LT(Vector3::Distance(tomas.object->GetTransform().Position(), tomasStart), 1e-5f);
        EXPECT_LT(Vector3::Distance(mira.animator->GetBoneTransform(engine::HumanBodyBones::RightHand)->Position(), handStart), 1e-4f);
    }
}

TEST_F(InteractionRig, UnknownInteractionsOnlyRunTheClockAndCoincidingActorsStillSlide) {
    Stand(1.0f, 1.0f, 0.7f);
    const Vector3 hand = mira.animator->GetBoneTransform(engine::HumanBodyBones::RightHand)->Position();
    mira.manager->Setup(tomas.object, 1000, "StandingNormal", "juggle", "Actor", "none");
    EXPECT_TRUE(mira.manager->IsSetup());
    EXPECT_FALSE(mira.manager->ActiveController());
    At(1500);
    EXPECT_LT(Vector3::Distance(mira.animator->GetBoneTransform(engine::HumanBodyBones::RightHand)->Position(), hand), 1e-5f);
    At(2000);
    EXPECT_FALSE(mira.manager->IsSetup());

    // Both at one spot: the slide goes along the actor's facing, and the actor returns.
    Stand(1.0f, 1.0f, 0.0f);
    mira.manager->Setup(tomas.object, 1000, "StandingNormal", "tease", "Actor", "none");
    At(1500);
    const Vector3 p = mira.object->GetTransform().Position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
    EXPECT_NEAR(p.z, 0.3f, 1e-3f);
    At(2000);
    EXPECT_LT(mira.object->GetTransform().Position().Magnitude(), 1e-5f);
}

// The action instruction's command factory hands an actor's interaction to its rig manager.
TEST_F(InteractionRig, TheInteractionCommandFindsTheRigManager) {
    AnimationCommandPtr command = ActorAnimations::Shared().MakeInteractionCommand(
        "hug", "StandingNormal", nullptr, 0.0f, false, InteractionAnimationType::Actor, mira.object, tomas.object, 2000);
    auto* interaction = dynamic_cast<InteractionCommand*>(command.get());
    ASSERT_TRUE(interaction);
    EXPECT_EQ(interaction->interactionManger.Get(), mira.manager);
    EXPECT_EQ(interaction->other.Get(), tomas.object);
}

// A test scene's tester: a controller made straight from its template on one actor, its rig added
// to the actor's builder and rebuilt, and its progress the animation's own time, looping with it.
TEST_F(InteractionRig, TesterDrivesAControllerByTheAnimationLoop) {
    auto data = InteractionsRigManagerData::Load();
    ASSERT_TRUE(data);
    for (const char* kind : {"kiss", "handshake", "tickle"}) {
        SCOPED_TRACE(kind);
        Stand(1.3f, 1.0f, 0.6f);
        auto tpl = data->GetController(InteractionTypeData("StandingNormal", kind, "Actor", "none"));
        ASSERT_TRUE(tpl);
        auto* controller = dynamic_cast<BaseRigInteractionController*>(tpl->Instantiate(mira.object->GetTransform()));
        ASSERT_TRUE(controller);
        controller->Init();
        engine::RigBuilder* builder = mira.manager->Builder();
        builder->Layers().push_back({controller->Rig(), true});
        builder->Build();
        controller->Setup(tomas.object);
        float low = 2.0f, high = -1.0f;
        for (int frame = 0; frame < 60; ++frame) {  // two loops of the one-second clip
            Frames();
            const float t = std::fmod(mira.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f);
            controller->SetProgress(t);
            float w = 0.0f;
            for (engine::RigConstraint* k : controller->Rig()->Constraints()) w = std::max(w, k->Weight());
            if (t > 0.4f && t < 0.6f) high = std::max(high, w);
            if (t < 0.04f || t > 0.96f) low = std::min(low, w);
        }
        EXPECT_NEAR(high, 1.0f, 1e-4f) << "full weight mid-loop";
        EXPECT_LT(low, 0.25f) << "back near zero where each loop ends";
        controller->CleanUp();
        builder->Layers().pop_back();
        builder->Build();
        scene.Destroy(&controller->GetObject());
        Frames();
        EXPECT_LT(mira.object->GetTransform().Position().Magnitude(), 1e-5f);
    }
}

// One picture per controller family, for the eye: run with QV_TEST_OUTPUT set.
TEST_F(InteractionRig, FamilyPictures) {
    const char* dir = std::getenv("QV_TEST_OUTPUT");
    if (!dir || engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "set QV_TEST_OUTPUT, needs OpenGL";
    auto sceneRecord = Load("Content/scenes", BuiltinContent::kScene);
    ASSERT_TRUE(sceneRecord);
    room = Instantiate(*sceneRecord);
    ASSERT_TRUE(room);
    room->SetActive(true);
    struct Shot {
        const char* file;
        const char* interaction;
        bool withTarget;
        float miraScale, tomasScale, apart;
    } shots[] = {
        {"rig_bend_slide.png", "forcechoke", false, 1.3f, 1.0f, 1.0f},
        {"rig_hand_contact.png", "hug", true, 1.0f, 1.25f, 0.6f},
        {"rig_handshake.png", "handshake", true, 1.3f, 1.0f, 0.8f},
        {"rig_kiss.png", "kiss", true, 1.3f, 1.0f, 0.5f},
    };
    for (const Shot& s : shots) {
        for (bool rigged : {false, true}) {
            Stand(s.miraScale, s.tomasScale, s.apart);
            if (rigged) {
                mira.manager->Setup(tomas.object, 2000, "StandingNormal", s.interaction, "Actor", "none");
                if (s.withTarget) tomas.manager->Setup(mira.object, 2000, "StandingNormal", s.interaction, "Target", "none");
            }
            At(2000);
            At(2000);
            std::string name = s.file;
            if (!rigged) name.insert(name.size() - 4, "_unrigged");
            EXPECT_TRUE(Shoot(fs::path(dir) / name, s.apart)) << name;
            mira.manager->Cleanup();
            tomas.manager->Cleanup();
        }
    }
}

} // namespace
} // namespace qv
