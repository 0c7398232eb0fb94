// Scene effects on hand-built objects: particles that are the same for the same scene time, born
// and killed by the rules; a material's time and an object's clip that follow the film clock; a
// background extra's idle start and head turn.
#include "staging/AnimateSceneObject.h"
#include "staging/AnimatedExtra.h"
#include "staging/Emitter.h"
#include "staging/IExtraFacialClips.h"
#include "staging/SetShaderTime.h"

#include "animation/AnimationUtilities.h"
#include "manuscript/IAnimationMetaDataLookup.h"
#include "manuscript/RenderTime.h"
#include "speech/IFacialAnimation.h"

#include "engine/AnimationClip.h"
#include "engine/AnimationCurve.h"
#include "engine/Animator.h"
#include "engine/AnimatorController.h"
#include "engine/Collider.h"
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace qv {
namespace {

using engine::Vector3;

// Builds emitters by hand and steps them directly or through the loop. Several emitters can share
// the scene, the surface mesh and the material.
class EmitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixed step is global and the expected numbers depend on it: eight steps are 0.16 s.
        engine::Time::SetFixedDeltaTime(0.02f);
        // A flat unit square at height 0 with its normals up.
        surfaceMesh.SetVertices({{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}});
        surfaceMesh.SetNormals({Vector3::Up(), Vector3::Up(), Vector3::Up(), Vector3::Up()});
        surfaceMesh.SetTriangles({0, 2, 1, 0, 3, 2});
    }

    // The emitter with a unit box above its surface, optional obstacle boxes (centre y, height)
    // across the whole box, and its particle mesh object last.
    Emitter* Make(std::vector<std::pair<float, float>> obstacles = {}) {
        engine::Object* root = scene.CreateObject("Dust");
        // Away from the origin in x and z but at height 0, so a height above the surface is the
        // same number in local and in world space.
        root->GetTransform().SetPosition({2.0f, 0.0f, 1.0f});
        auto* emitter = root->AddComponent<Emitter>();
        engine::Object* surface = scene.CreateObject("Surface", &root->GetTransform());
        surface->AddComponent<engine::MeshFilter>()->SetSharedMesh(&surfaceMesh);
        surface->AddComponent<engine::MeshRenderer>();
        auto* box = surface->AddComponent<engine::BoxCollider>();
        // Raised by half its height, the box stands on the surface and spans 0 to 1.
        box->SetCenter({0, 0.5f, 0});
        box->SetSize({1, 1, 1});
        // A pair of 0.4 and 0.2 gives a band from 0.3 to 0.5. At two units wide, an obstacle
        // leaves no gap at the sides of the unit box.
        for (const auto& [y, height] : obstacles) {
            engine::Object* obstacle = scene.CreateObject("Obstacle", &root->GetTransform());
            obstacle->GetTransform().SetLocalPosition({0, y, 0});
            obstacle->AddComponent<engine::BoxCollider>()->SetSize({2, height, 2});
        }
        engine::Object* particles = scene.CreateObject("Particles", &root->GetTransform());
        particles->AddComponent<engine::MeshFilter>();
        particles->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(&material);
        emitter->ParticleCount = 50;
        return emitter;
    }

    // Returns a copy, so a saved result does not change when the emitter is simulated again.
    static std::vector<Vector3> Positions(const Emitter& emitter) { return emitter.GetParticleObject()->cachedVertices; }

    engine::Scene scene;
    // The loop refers to the scene and the stepper to the loop, so these three must stay declared
    // in this order.
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
    engine::Mesh surfaceMesh;
    engine::Material material{"Quorvane/FX/MeshParticle-CG"};
};

TEST_F(EmitterTest, TheSameSceneTimeGivesTheSameParticles) {
    Emitter* first = Make();
    first->Initialize();
    first->Simulate(12.0f);
    // 12 s plus the offset of 100 s, of which the last 50 s are simulated.
    EXPECT_NEAR(first->CustomTime(), 112.0f, 0.05f);
    EXPECT_GT(first->ActiveCount(), 0);
    const std::vector<Vector3> once = Positions(*first);
    // Going to another time and back shows that nothing carries over from one simulation to the
    // next. The check for a difference proves that the particles do move, as equality alone would
    // also hold for frozen ones.
    first->Simulate(30.0f);
    EXPECT_NE(Positions(*first), once);
    first->Simulate(12.0f);
    EXPECT_EQ(Positions(*first), once);
    // Another emitter of the same make agrees, whatever the generator did in between.
    Emitter* second = Make();
    second->Initialize();
    // A negative time is expected to give the same particles as the positive one.
    second->Simulate(-12.0f);
    EXPECT_EQ(Positions(*second), once);
    // What reaches the mesh is what was simulated.
    EXPECT_EQ(first->GetParticleObject()->ParticleMesh->Vertices(), once);
}

TEST_F(EmitterTest, WithTheDefaultRateAParticleIsBornEverySecondStep) {
    Emitter* emitter = Make();
    // Without the offset, simulating to 0 runs no steps, so the count starts from nothing.
    emitter->TimeOffset = 0.0f;
    emitter->MinimumLifeTime = 0;
    // So slow that no particle can leave the box within the eight steps, and the count shows
    // births alone.
    emitter->Speed = 0.01f;
    emitter->RandomVelocity = 0.0f;
    emitter->Initialize();
    emitter->Simulate(0.0f);
    EXPECT_EQ(emitter->ActiveCount(), 0);
    std::vector<int> counts;
    for (int step = 0; step < 8; ++step) {
        // Called directly, without the loop, so that each pass is exactly one fixed step.
        emitter->FixedUpdate();
        counts.push_back(emitter->ActiveCount());
    }
    // Births fall on the second, fourth, sixth and eighth step, so after n steps there are n / 2
    // particles, rounded down.
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 4}));
    // Without a minimum life time they live until they leave the box.
    for (const MeshParticle& p : emitter->Particles()) EXPECT_EQ(p.maxLifeTime, 2147483648.0);
}

TEST_F(EmitterTest, ParticlesDieOutsideTheBoxAndInsideObstacles) {
    // A band from 0.3 to 0.5 above the surface: particles rising from it die there.
    Emitter* emitter = Make({{0.4f, 0.2f}});
    // Without random velocity no particle can be thrown sideways around the rule under test.
    emitter->RandomVelocity = 0.0f;
    emitter->MinimumLifeTime = 0;
    emitter->Initialize();
    // Only the obstacle is expected here. The box on the surface bounds the particles and is not
    // one of the optional colliders.
    ASSERT_EQ(emitter->OptionalColliders().size(), 1u);
    emitter->Simulate(5.0f);
    int active = 0;
    for (std::size_t i = 0; i < emitter->Particles().size(); ++i) {
        const Vector3 p = emitter->Particles()[i].GetPosition();
        // Particles and their active flags share one index. A dead particle keeps its slot and is
        // parked at DEAD_Y, so it must be left out of the height check.
        if (!emitter->GetParticleObject()->ActiveParticles[i]) {
            EXPECT_EQ(p, (Vector3{0, Emitter::DEAD_Y, 0}));
            continue;
        }
        ++active;
        EXPECT_LT(p.y, 0.3f);
    }
    // Without this the height check would also pass when every particle had died.
    EXPECT_GT(active, 0);
    // Box bounds are inside.
    const AABB& box = emitter->BoundingBox();
    // Both corners of the box count as inside, and 0.001 above the upper one is outside.
    EXPECT_TRUE(box.PointInsideAABB(box.vMin));
    EXPECT_TRUE(box.PointInsideAABB(box.vMax));
    EXPECT_FALSE(box.PointInsideAABB(box.vMax + Vector3{0, 0.001f, 0}));
}

TEST_F(EmitterTest, AResetShowsTheSameStillFrameEveryTime) {
    Emitter* emitter = Make();
    emitter->Initialize();
    // Put to its time before the engine first runs it: the first frame keeps what was simulated.
    emitter->StartRoutine(emitter->ResetEffect(3000));
    stepper.Step(2);
    // A reset puts the effect at its time but leaves it stopped, so the ten frames further down
    // must not change the mesh.
    EXPECT_FALSE(emitter->IsPlaying());
    const std::vector<Vector3> still = emitter->GetParticleObject()->ParticleMesh->Vertices();
    EXPECT_NE(emitter->ActiveCount(), 0);
    stepper.Step(10);
    EXPECT_EQ(emitter->GetParticleObject()->ParticleMesh->Vertices(), still);
    emitter->StartRoutine(emitter->StartPlaying(3000));
    stepper.Step(10);
    EXPECT_TRUE(emitter->IsPlaying());
    // Playing must move the particles. Otherwise the last check, that a reset brings the still
    // frame back, would prove nothing.
    EXPECT_NE(emitter->GetParticleObject()->ParticleMesh->Vertices(), still);
    emitter->StartRoutine(emitter->ResetEffect(3000));
    stepper.Step(2);
    EXPECT_EQ(emitter->GetParticleObject()->ParticleMesh->Vertices(), still);
}

// Effects that read the film clock. The clock is static, so it is set before each test and put
// back to 0 after it.
class ClockEffectsTest : public ::testing::Test {
protected:
    // Starting at 5000 and not at 0 shows whether an effect counts from the moment it was started
    // or wrongly takes the clock itself as its time.
    void SetUp() override { RenderTime::SetCurrentTimeMS(5000); }
    void TearDown() override { RenderTime::SetCurrentTimeMS(0); }
    // Sets the clock and then runs the frames, so the clock stands still for all frames of one
    // call. Time passes only between calls.
    void At(std::int32_t ms, int frames = 1) {
        RenderTime::SetCurrentTimeMS(ms);
        stepper.Step(frames);
    }
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
};

TEST_F(ClockEffectsTest, AMaterialsTimeFollowsTheClockFromTheSceneTime) {
    engine::Material material("Quorvane/FX/DriftingSky-CG");
    engine::Object* sky = scene.CreateObject("Sky");
    sky->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(&material);
    auto* effect = sky->AddComponent<SetShaderTime>();
    effect->Initialize();
    // The material was found through the renderer on the same object, so the renderer has to be
    // there before Initialize.
    EXPECT_EQ(effect->EffectsMaterial(), &material);
    // Scene time 1000 is tied to clock 5000. At clock 5500 the effect is therefore at 1500 ms,
    // which the shader gets as 1.5 s.
    effect->StartRoutine(effect->StartPlaying(1000));
    At(5000);
    EXPECT_FLOAT_EQ(material.GetFloat("_CustomTime"), 1.0f);
    At(5500);
    EXPECT_FLOAT_EQ(material.GetFloat("_CustomTime"), 1.5f);
    // A reset writes its own scene time, 2.0 s, and lets go of the clock: the value is still 2.0
    // at clock 9000. A stop sets it to 0.
    effect->StartRoutine(effect->ResetEffect(2000));
    At(5500, 2);
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_FLOAT_EQ(material.GetFloat("_CustomTime"), 2.0f);
    At(9000);
    EXPECT_FLOAT_EQ(material.GetFloat("_CustomTime"), 2.0f);
    effect->StartRoutine(effect->StopPlaying());
    At(9000, 2);
    EXPECT_FLOAT_EQ(material.GetFloat("_CustomTime"), 0.0f);
    // Without a renderer there is nothing to drive; only the flag changes.
    auto* bare = scene.CreateObject("Bare")->AddComponent<SetShaderTime>();
    bare->Initialize();
    bare->StartRoutine(bare->StartPlaying(100));
    EXPECT_TRUE(bare->IsPlaying());
    EXPECT_EQ(bare->EffectsMaterial(), nullptr);
}

TEST_F(ClockEffectsTest, AnObjectsClipRunsAtItsSpeedFromTheSceneTime) {
    engine::Object* object = scene.CreateObject("Pendulum");
    auto* effect = object->AddComponent<AnimateSceneObject>();
    auto clip = std::make_shared<engine::AnimationClip>();
    // The curve climbs one unit per second, so the object's x is the clip's time in seconds.
    clip->SetCurve("", "m_LocalPosition.x", engine::AnimationCurve::Linear(0, 0, 10, 10));
    effect->Clip = clip;
    effect->Speed = 0.5f;
    effect->Initialize();
    ASSERT_TRUE(effect->IsValidEffect());
    effect->StartRoutine(effect->StartPlaying(4000));
    // 4 s into the scene at half speed: 2 s of the clip.
    EXPECT_NEAR(object->GetTransform().LocalPosition().x, 2.0f, 1e-4f);
    // The clock has moved 2 s since the start, which at half speed adds 1 s to the 2 s of the clip
    // already reached.
    At(7000);
    EXPECT_NEAR(object->GetTransform().LocalPosition().x, 3.0f, 1e-4f);
    // A reset to 1 s of scene time is 0.5 s of the clip. Moving the clock on to 9000 must not
    // change it.
    effect->StartRoutine(effect->ResetEffect(1000));
    At(7000, 2);
    EXPECT_FALSE(effect->IsPlaying());
    At(9000, 3);
    EXPECT_NEAR(object->GetTransform().LocalPosition().x, 0.5f, 1e-4f);

    // Without a clip the effect is not valid, yet it still takes the playing flag, and it leaves
    // the object where it is.
    engine::Object* still = scene.CreateObject("Still");
    auto* without = still->AddComponent<AnimateSceneObject>();
    without->Initialize();
    EXPECT_FALSE(without->IsValidEffect());
    without->StartRoutine(without->StartPlaying(4000));
    EXPECT_TRUE(without->IsPlaying());
    EXPECT_EQ(still->GetTransform().LocalPosition(), Vector3::Zero());
}

// The extras' collaborators: clips of a fixed length, a face that notes what it plays, a ten
// second idle in the metadata.
class TenSecondClips : public IExtraFacialClips {
public:
    class Clip : public IFacialAnimationClip {
    public:
        void AddAnimationChannel(const std::shared_ptr<IAnimationChannel>&) override {}
        // The sum of the offsets received, so a test can read how far the eyes were turned.
        Vector3 eyes;
    };
    std::shared_ptr<IFacialAnimationClip> ConstructExtraClip(engine::Object&, const std::string& id,
                                                            const std::string&) override {
        lastID = id;
        return std::make_shared<Clip>();
    }
    // Ten seconds, as long as the idle in the controller and in the metadata, so a share of the
    // body's clip is the same time in the face's.
    std::int32_t ClipLengthMS(const IFacialAnimationClip&) const override { return 10000; }
    // The cast holds because the clips come from ConstructExtraClip, which makes no other type.
    void OffsetEyes(IFacialAnimationClip& clip, const Vector3& offset) override { static_cast<Clip&>(clip).eyes += offset; }
    std::string lastID;
};

// Plays nothing and only notes its calls, so a test can check when the face was started and how.
class NotingFace : public IFacialAnimation {
public:
    void SetSpeed(float) override {}
    void PlayFacialAnimation(const std::shared_ptr<IFacialAnimationClip>&, bool transition, std::int32_t transitionMS,
                             std::int32_t playTimeMS) override {
        playedAt.push_back(playTimeMS);
        lastTransition = transition;
        lastTransitionMS = transitionMS;
    }
    void StopFacialAnimation(const std::shared_ptr<IFacialAnimationClip>&) override { ++stops; }
    std::vector<std::int32_t> playedAt;
    // Starts as true, so a check for false can only pass after a real call.
    bool lastTransition = true;
    int lastTransitionMS = 0;
    int stops = 0;
};

class TenSecondIdle : public IAnimationMetaDataLookup {
public:
    std::optional<std::string> LocationStance(const std::string&, const std::string&) override { return std::nullopt; }
    std::shared_ptr<const MetaInfoItem> GetMeta(const std::string& type, const std::string&, const std::string&) override {
        // Only extras have an entry here; any other type gets null.
        if (type != "extras") return nullptr;
        auto meta = std::make_shared<MetaInfoItem>();
        meta->StartFrame = 0;
        // 300 frames are the ten seconds of the idle at 30 frames a second.
        meta->EndFrame = 300;
        return meta;
    }
};

// Adds a small animator controller and the three collaborators to the film clock's fixture. The
// hips' x position shows where the idle is, and the layer weights show whether the head is
// turning.
class AnimatedExtraTest : public ClockEffectsTest {
protected:
    void SetUp() override {
        ClockEffectsTest::SetUp();
        // The lookups are static and point at members of this fixture. They must be in place
        // before MakeExtra and withdrawn before the fixture goes.
        IExtraFacialClips::Provide(&clips);
        IAnimationMetaDataLookup::Provide(&idle);
        // The name comes from the same function as in the program, with the stance MakeExtra uses
        // by default, so the controller has the state that the extra will ask for.
        state = AnimationUtilities::BuildStateInfo(AnimationType::Extras, "idle", "StandingNormal",
                                                   InteractionAnimationType::Null, false);
        // Only the body layer starts with weight 1. The look layers start at 0, so a raised weight
        // later is the extra's doing.
        auto layer = [](const char* name, engine::Json states) {
            return engine::Json{{"name", name}, {"weight", std::string(name) == "Body" ? 1.0 : 0.0}, {"defaultState", "Empty"},
                                {"states", states}};
        };
        // Every state plays the same idle clip, the empty ones too, so the states differ only in
        // name.
        auto st = [](const std::string& name) { return engine::Json{{"name", name}, {"clip", "idle"}}; };
        // The layers are addressed by index through constants such as LOOK_HORIZONTAL_LAYER, so
        // their order in this list matters. The curve's path must match the name of the child made
        // in MakeExtra.
        engine::Json json = {{"name", "extras"},
                             {"parameters", {{{"name", "LookHorizontalWeight"}, {"type", "float"}},
                                             {{"name", "LookVerticalWeight"}, {"type", "float"}}}},
                             {"clips", {{{"name", "idle"}, {"length", 10}, {"loop", true},
                                         {"curves", {{{"path", "Hips"}, {"property", "localPosition.x"}, {"keys", {{0, 0}, {10, 10}}}}}}}}},
                             {"layers", {layer("Body", {st("Empty"), st(state)}), layer("Upper", {st("Empty"), st(state)}),
                                         layer("LookH", {st("Empty"), st("LookHorizontal")}),
                                         layer("LookV", {st("Empty"), st("LookVertical")})}}};
        controller = engine::AnimatorController::FromJson(json);
        ASSERT_TRUE(controller);
    }
    void TearDown() override {
        IExtraFacialClips::Provide(nullptr);
        IAnimationMetaDataLookup::Provide(nullptr);
        ClockEffectsTest::TearDown();
    }
    // Puts the animator with its controller and the face on the object before the extra is
    // initialized.
    AnimatedExtra* MakeExtra(const std::string& stance = "StandingNormal") {
        engine::Object* extra = scene.CreateObject("Extra");
        // Named after the path in the clip's curve. Under another name the curve would not find it
        // and the position would stay 0.
        hips = &scene.CreateObject("Hips", &extra->GetTransform())->GetTransform();
        animator = extra->AddComponent<engine::Animator>();
        animator->SetController(controller);
        face = extra->AddComponent<NotingFace>();
        auto* animated = extra->AddComponent<AnimatedExtra>();
        animated->Initialize();
        animated->SetAnimation("idle", 0.5f, stance, true);
        return animated;
    }
    // The idle's hips move from 0 to 10 over its ten seconds, easing in and out.
    static float IdleX(float seconds) {
        // Good for 0 to 10 seconds only, as it does not wrap around at the end of the loop.
        const float s = seconds / 10.0f;
        // The curve is flat at both keys, so it is no straight line: at 3.75 s the share is 0.375
        // and x is about 3.16, not 3.75.
        return 10.0f * (3 * s * s - 2 * s * s * s);
    }
    TenSecondClips clips;
    TenSecondIdle idle;
    std::string state;
    std::shared_ptr<engine::AnimatorController> controller;
    engine::Animator* animator = nullptr;
    NotingFace* face = nullptr;
    engine::Transform* hips = nullptr;
};

TEST_F(AnimatedExtraTest, TheIdleStartsAtItsShareOfTheSceneTime) {
    AnimatedExtra* extra = MakeExtra();
    EXPECT_FALSE(animator->Enabled()) << "stepped by hand from now on";
    EXPECT_EQ(extra->AnimatorStateName(), state);
    struct Case {
        float offset;
        std::int32_t timeMS;
        float share;
    };
    // A product with the offset, not a sum: offset 0 always starts at the beginning.
    for (const Case& c : {Case{0.5f, 7500, 0.375f}, Case{0.0f, 7500, 0.0f}, Case{0.5f, 0, 0.5f}, Case{0.5f, 17500, 0.375f},
                          Case{1.0f, 2500, 0.25f}}) {
        // 7.5 s is 0.75 of the idle, and 0.5 times 0.75 is 0.375. 17.5 s is 7.5 s into the second
        // round and gives the same. At time 0 the offset alone is expected, 0.5, and not a product
        // of 0.
        extra->Offset = c.offset;
        EXPECT_NEAR(extra->StartShare(c.timeMS), c.share, 1e-6f) << c.offset << " at " << c.timeMS;
    }
    EXPECT_EQ(extra->ClipTimeMS(0.375f), 3750);

    // The loop above left the offset at its last case, so it has to be set again.
    extra->Offset = 0.5f;
    extra->StartRoutine(extra->StartPlaying(7500));
    ASSERT_FALSE(face->playedAt.empty());
    // The face starts at the same point as the body: 0.375 of 10000 ms.
    EXPECT_EQ(face->playedAt.back(), 3750);
    EXPECT_FALSE(face->lastTransition);
    EXPECT_EQ(face->lastTransitionMS, 500);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName(state));
    EXPECT_NEAR(hips->LocalPosition().x, IdleX(3.75f), 1e-3f);
    // Until the clock moves the body runs on by itself (a frame each); from then on it follows
    // the clock exactly, frame by frame.
    const float frame = 1.0f / 30.0f;
    // The clock has not moved yet, so the body runs on by frames. At 6000 the clock's 1 s comes on
    // top: 3.75 plus two frames plus 1.0, about 4.82 s.
    At(5000);
    At(6000);
    EXPECT_NEAR(hips->LocalPosition().x, IdleX(3.75f + 2 * frame + 1.0f), 1e-3f);
    // Only the clock's half second is added now. A frame no longer adds time of its own.
    At(6500);
    EXPECT_NEAR(hips->LocalPosition().x, IdleX(3.75f + 2 * frame + 1.5f), 1e-3f);

    // A reset shows the still state at its time, and it stays.
    extra->StartRoutine(extra->ResetEffect(7500));
    At(6500, 2);
    EXPECT_FALSE(extra->IsPlaying());
    EXPECT_FALSE(animator->Enabled());
    EXPECT_NEAR(hips->LocalPosition().x, IdleX(3.75f), 1e-3f);
    // The clock goes on by 2.5 s and three frames pass, but a reset extra keeps its pose.
    At(9000, 3);
    EXPECT_NEAR(hips->LocalPosition().x, IdleX(3.75f), 1e-3f);
    EXPECT_GT(face->stops, 0);
}

TEST_F(AnimatedExtraTest, TheHeadTurnsTowardsATargetToTheSideAndNotStraightAhead) {
    AnimatedExtra* extra = MakeExtra();
    extra->StartRoutine(extra->StartPlaying(0));
    engine::Object* target = scene.CreateObject("Target");
    // Straight ahead at head height: no layer is raised and the turn ends at once.
    target->GetTransform().SetPosition({0, 0, 3});
    // The extra stands at the origin and 1.5 is the height of a standing head, so the point lies
    // level with the eyes.
    extra->TriggerLookat(&target->GetTransform(), {0, 1.5f, 3}, 2000);
    EXPECT_NEAR(extra->TargetHorizontalWeight(), 0.0f, 1e-4f);
    EXPECT_LE(std::fabs(extra->TargetVerticalWeight()), 0.05f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(AnimatedExtra::LOOK_HORIZONTAL_LAYER), 0.0f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(AnimatedExtra::LOOK_VERTICAL_LAYER), 0.0f);
    // The weights move with the film clock; the turn is over within a frame or two.
    for (int ms = 5033; extra->IsLooking && ms < 5200; ms += 33) At(ms);
    EXPECT_FALSE(extra->IsLooking);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(AnimatedExtra::LOOK_HORIZONTAL_LAYER), 0.0f);

    // To the right, 45 degrees: half the horizontal range; the eyes turn with it.
    target->GetTransform().SetPosition({3, 0, 3});
    // Three units ahead and three to the side make 45 degrees, which is 0.5 of a range of 90.
    extra->TriggerLookat(&target->GetTransform(), {3, 1.5f, 3}, 2000);
    EXPECT_NEAR(extra->TargetHorizontalWeight(), 0.5f, 1e-3f);
    // The layer is raised in full at once. How far the head turns is set by the weight that moves
    // with the clock.
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(AnimatedExtra::LOOK_HORIZONTAL_LAYER), 1.0f);
    EXPECT_TRUE(extra->IsLooking);
    auto* clip = static_cast<TenSecondClips::Clip*>(extra->FacialClip().get());
    // The eyes get a quarter of the head's turn: 45 degrees times 0.25 is 11.25.
    EXPECT_NEAR(clip->eyes.y, 0.5f * 90.0f * 0.25f, 1e-3f);
    // The loop covers more than the 2000 ms given for the look. Its upper limit ends the test even
    // if the look never does.
    for (int ms = 5300; extra->IsLooking && ms < 8000; ms += 33) At(ms);
    EXPECT_FALSE(extra->IsLooking);
    EXPECT_NEAR(extra->CurrentHorizontalWeight(), 0.5f, 1e-4f);
    // The animator's parameter is in degrees, the weight times 90, while the extra itself keeps
    // the share of 0.5.
    EXPECT_NEAR(animator->GetFloat("LookHorizontalWeight"), 45.0f, 1e-2f);

    // A stop returns to the rest state.
    extra->StartRoutine(extra->StopPlaying());
    At(8000, 2);
    EXPECT_FALSE(extra->IsPlaying());
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(AnimatedExtra::LOOK_HORIZONTAL_LAYER), 0.0f);
    EXPECT_FLOAT_EQ(animator->GetFloat("LookHorizontalWeight"), 0.0f);
}

TEST_F(AnimatedExtraTest, AWalkingExtraIsWhereTheSceneTimePutsItOnItsPathThereAndBack) {
    AnimatedExtra* extra = MakeExtra();
    EXPECT_FALSE(extra->IsWalking());
    // The two legs are one unit each, so there and back is four units. The corner shows whether
    // position and heading change legs together.
    extra->SetWalkPath({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}});
    ASSERT_TRUE(extra->IsWalking());
    struct Case {
        float offset;
        std::int32_t timeMS;
        Vector3 at, heading;
    };
    // Two units at half a unit per second: the far end after 4 s, back at the start after 8 s.
    for (const Case& c : {Case{0.0f, 0, {0, 0, 0}, {1, 0, 0}}, Case{0.0f, 1000, {0.5f, 0, 0}, {1, 0, 0}},
                          Case{0.0f, 3000, {1, 0, 0.5f}, {0, 0, 1}}, Case{0.0f, 5000, {1, 0, 0.5f}, {0, 0, -1}},
                          Case{0.0f, 7000, {0.5f, 0, 0}, {-1, 0, 0}}, Case{0.0f, 9000, {0.5f, 0, 0}, {1, 0, 0}},
                          Case{0.5f, 1000, {1, 0, 0.5f}, {0, 0, -1}}}) {
        extra->Offset = c.offset;
        Vector3 heading;
        // At 3000 ms the extra has gone 1.5 units: the first leg and half the second, at (1, 0,
        // 0.5). At 5000 ms it has gone 2.5, half a unit back from the far end, so it is at the
        // same place facing the other way. Unlike the idle's start, the offset is added here: 0.5
        // is half the round trip, and with 1000 ms that also makes 2.5 units.
        const Vector3 at = extra->PathPosition(c.timeMS, &heading);
        EXPECT_NEAR((at - c.at).Magnitude(), 0.0f, 1e-4f) << c.offset << " at " << c.timeMS;
        EXPECT_NEAR((heading - c.heading).Magnitude(), 0.0f, 1e-4f) << c.offset << " at " << c.timeMS;
    }
    // Played and reset, it stands there and walks the walking state.
    extra->Offset = 0.0f;
    extra->StartRoutine(extra->ResetEffect(1000));
    At(5000, 2);
    EXPECT_NEAR((extra->GetTransform().Position() - Vector3{0.5f, 0, 0}).Magnitude(), 0.0f, 1e-4f);
    extra->StartRoutine(extra->StartPlaying(1000));
    // Started at scene time 1000 with the clock at 5000, the extra is at scene time 3000 when the
    // clock reads 7000, which is 1.5 units along the path.
    At(7000);
    EXPECT_NEAR((extra->GetTransform().Position() - Vector3{1, 0, 0.5f}).Magnitude(), 0.0f, 1e-4f);
}

// These heights are where a look starts from, so a target at 1.5 is level for a standing extra and
// above a seated one. "Leaning" gets the standing height.
TEST(AnimatedExtra, TheHeadIsHigherStandingThanSeatedAndHigherOnABedThanOnAChair) {
    EXPECT_FLOAT_EQ(AnimatedExtra::HeadHeight("StandingNormal"), 1.5f);
    EXPECT_FLOAT_EQ(AnimatedExtra::HeadHeight("SittingNormal"), 1.1f);
    EXPECT_FLOAT_EQ(AnimatedExtra::HeadHeight("SittingBedLeft"), 1.4f);
    EXPECT_FLOAT_EQ(AnimatedExtra::HeadHeight("Leaning"), 1.5f);
}

} // namespace
} // namespace qv
