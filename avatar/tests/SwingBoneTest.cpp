/*
 * Runs swing bones in a small world made of a scene, a frame loop and a job pool, and checks them
 * from name parsing up to whole avatars. A bone's name supplies its rates; attaching gives it a
 * component, and later frames gather its nodes into the processor's flat slots and step them. The
 * processor and its job pool are reached through static functions, so one world must be gone
 * before the next is made. Changes in membership reach the slots only with a stepping frame, which
 * is why many tests run a frame before they look at the buffers.
 */
#include "avatar/motion/SwingBone.h"
#include "avatar/motion/SwingBoneProcessor.h"

#include "engine/JobPool.h"
#include "engine/Loop.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <memory>

namespace qv {
namespace {

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

// A component, so that it lives in the scene like the context a swing bone is given. Tests change
// flags between frames, and the change has to take effect without attaching again.
class LodContext : public engine::Component, public IDovinaLODContext {
public:
    DovinaLODFlags flags = DovinaLODFlags::None;
    DovinaLODFlags LODFlags() const override { return flags; }
};

// Member order matters: the loop refers to the scene, so it comes after it, and the pool comes
// first so that it is destroyed last.
struct World {
    std::unique_ptr<engine::JobPool> pool;
    engine::Scene scene;
    engine::Loop loop{scene};

    explicit World(int threads = 1) : pool(std::make_unique<engine::JobPool>(threads)) {
        // Once the processor has been destroyed, Instance() gives null and none is made again.
        // Each world ends by destroying its whole scene, so without this call the next test would
        // have no processor.
        SwingBoneProcessor::AllowRecreation();
        SwingBoneProcessor::SetJobPool(pool.get());
    }
    ~World() {
        // The components go while the pool is still set; only then is the static pointer cleared,
        // before the pool itself is freed.
        scene.DestroyAll();
        SwingBoneProcessor::SetJobPool(nullptr);
    }
    Transform& Make(const std::string& name, Transform* parent, Vector3 local = {0, -0.1f, 0}) {
        Transform& t = scene.CreateObject(name, parent)->GetTransform();
        t.SetLocalPosition(local);
        return t;
    }
    // A strand hanging down from an avatar root: head, then the swinging chain.
    Transform& Strand(const std::string& prefix, Transform& head, const std::string& physicsName, int links) {
        // The top is one node more than links: Strand(..., 2) makes three transforms. Only the top
        // carries the physics name, so the links are plain nodes that take its rates. Rotations
        // are left at identity, which the tests below use as the rest pose.
        Transform* t = &Make(prefix + physicsName, &head, {0.05f, -0.05f, 0});
        Transform& top = *t;
        for (int i = 0; i < links; ++i) t = &Make(prefix + "link" + std::to_string(i), t);
        return top;
    }
    void Frame(float dt = 1.0f / 60.0f) { loop.RunFrame(dt); }
};

TEST(SwingBoneNode, ValuesFromTheName) {
    // The parts after the first "_physics" are split at underscores into drag, angelDrag and
    // restoreDrag. A part that isn't there keeps its default of 5, 30 or 50, while one that isn't
    // a finite decimal number becomes 0. An empty part also counts as 0, as in "hair_physics_8_",
    // except when nothing but a single underscore follows. In "a_physics_b_physics_1" the parts
    // are b, physics and 1, which gives 0, 0 and 1.
    struct Case {
        const char* name;
        bool physics;
        SwingBoneNode::Values values;
    } cases[] = {
        {"hair_physics", true, {5, 30, 50}},
        {"hair_physics_8", true, {8, 30, 50}},
        {"hair_physics_8_10_0.5", true, {8, 10, 0.5f}},
        {"hair_physics_8_10_0.5_99", true, {8, 10, 0.5f}},
        {"hair_physics_x", true, {0, 30, 50}},
        {"hair_physics_", true, {5, 30, 50}},
        {"hair_physics_8_", true, {8, 0, 50}},
        {"hair_physics__5", true, {0, 5, 50}},
        {"hair_physics8", true, {8, 30, 50}},
        {"hair_physics_ 1.5e1 _+2_-3", true, {15, 2, -3}},
        {"hair_physics_.5_5._1E-1", true, {0.5f, 5, 0.1f}},
        {"hair_physics_nan_inf_1e50", true, {0, 0, 0}},
        {"hair_physics_+-1_1,5_0x10", true, {0, 0, 0}},
        {"a_physics_b_physics_1", true, {0, 0, 1}},
        {"hair", false, {}},
        {"hair_Physics_8", false, {}},
        {"hairphysics", false, {}},
    };
    for (const auto& c : cases) {
        SwingBoneNode::Values v{-1, -1, -1};
        EXPECT_EQ(SwingBoneNode::ParseValues(c.name, v), c.physics) << c.name;
        if (c.physics) {
            EXPECT_FLOAT_EQ(v.drag, c.values.drag) << c.name;
            EXPECT_FLOAT_EQ(v.angelDrag, c.values.angelDrag) << c.name;
            EXPECT_FLOAT_EQ(v.restoreDrag, c.values.restoreDrag) << c.name;
        }
    }
}

// to_chars without a precision writes the shortest text that reads back as the same float. It adds
// no terminator, so the string is built from the start and the returned end pointer.
std::string Shortest(float v) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

TEST(SwingBoneNode, ArbitraryNamesGiveFiniteRatesThatWriteBackTheSame) {
    std::mt19937 random(110);
    const std::string alphabet = "0123456789._-+eE xn_physicsaf\t";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(0, 40);
    for (int i = 0; i < 20000; ++i) {
        std::string name = "b";
        for (std::size_t n = length(random); n > 0; --n) name += alphabet[pick(random)];
        // Every second name surely contains the marker, placed 1 to 5 characters in but not past
        // the end, so the leading "b" stays in front. For i = 7 it goes in at 1 + 7 % 5 = 3 if the
        // name is that long. The other names contain it only by chance.
        if (i % 2) name.insert(std::min<std::size_t>(name.size(), 1 + i % 5), "_physics");
        SwingBoneNode::Values v;
        const bool physics = SwingBoneNode::ParseValues(name, v);
        ASSERT_EQ(physics, name.find("_physics") != std::string::npos) << name;
        if (!physics) continue;
        ASSERT_TRUE(std::isfinite(v.drag) && std::isfinite(v.angelDrag) && std::isfinite(v.restoreDrag)) << name;
        SwingBoneNode::Values back;
        // Writing the three rates into a new name and parsing it again must give equal values,
        // including those whose shortest text has an exponent or a sign.
        ASSERT_TRUE(SwingBoneNode::ParseValues("x_physics_" + Shortest(v.drag) + "_" + Shortest(v.angelDrag) + "_" + Shortest(v.restoreDrag), back));
        ASSERT_EQ(back, v) << name;
    }
    // A very long name is read in one pass, its parts beyond the third ignored.
    std::string longName = "hair_physics";
    // This makes a name of over 200,000 characters, so work that grows with the square of the
    // length would be felt here.
    for (int i = 0; i < 100000; ++i) longName += "_1";
    SwingBoneNode::Values v;
    EXPECT_TRUE(SwingBoneNode::ParseValues(longName, v));
    EXPECT_EQ(v, (SwingBoneNode::Values{1, 1, 1}));
}

TEST(SwingBone, AttachMarksOnlyPhysicsBonesAndNodesSkipNestedSwingBones) {
    World w;
    auto* ctx = w.scene.CreateObject("ctx")->AddComponent<LodContext>();
    Transform& head = w.Make("head", nullptr);
    Transform& outer = w.Make("hair_physics_8", &head);
    Transform& a = w.Make("a", &outer);
    Transform& a1 = w.Make("a1", &a);
    Transform& inner = w.Make("tail_physics_2_3_4", &a);
    Transform& c = w.Make("c", &inner);
    Transform& b = w.Make("b", &outer);
    Transform& plain = w.Make("ribbon", &head);
    // Null, the ribbon and the head are passed over without an entry, so the result has two
    // elements for five inputs, in the order given.
    const auto attached = SwingBone::Attach(ctx, {&outer, nullptr, &plain, &inner, &head});
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_EQ(attached[0]->context.Get(), ctx);
    EXPECT_EQ(plain.GetObject().GetComponent<SwingBone>(), nullptr);
    // Lets the new swing bones start; their nodes and the processor's slots are read only after
    // this.
    w.Frame();
    const SwingBone& o = *outer.GetObject().GetComponent<SwingBone>();
    const SwingBone& i = *inner.GetObject().GetComponent<SwingBone>();
    std::vector<const Transform*> outerNodes, innerNodes;
    for (const auto& n : o.nodes) outerNodes.push_back(n.transform.Get());
    for (const auto& n : i.nodes) innerNodes.push_back(n.transform.Get());
    EXPECT_EQ(outerNodes, (std::vector<const Transform*>{&outer, &a, &a1, &b})) << "pre-order, the nested swing bone left out";
    EXPECT_EQ(innerNodes, (std::vector<const Transform*>{&inner, &c}));
    EXPECT_TRUE(o.nodes[0].isRoot);
    EXPECT_FALSE(o.nodes[1].isRoot);
    EXPECT_EQ(o.nodes[2].GetValues(), (SwingBoneNode::Values{8, 30, 50})) << "a plain node takes the root node's values";
    // The nested swing bone is the root for its own subtree, so c takes 2, 3 and 4 from it and not
    // 8 from the outer one.
    EXPECT_EQ(i.nodes[1].GetValues(), (SwingBoneNode::Values{2, 3, 4}));
    EXPECT_EQ(o.swingBoneTransforms.size(), 4u);
    EXPECT_EQ(o.task.initRotations.size(), 4u);
    ASSERT_NE(SwingBoneProcessor::Instance(), nullptr);
    EXPECT_EQ(SwingBoneProcessor::Instance()->SlotCount(), 6u) << "every node in one slot, none twice";

    // The second form goes by a key through a whole hierarchy.
    Transform& other = w.Make("cape_flap", nullptr);
    w.Make("flap_tip", &other);
    // Here the key decides, not the physics marker: both "cape_flap" and "flap_tip" contain
    // "flap", so the root and its child each get a swing bone.
    EXPECT_EQ(SwingBone::Attach(ctx, other, "flap").size(), 2u);
}

TEST(SwingBoneProcessor, RatesAt60And20FramesASecond) {
    {
    // This world needs its own block: its destructor clears the shared job pool, which would
    // otherwise happen after the second world had set its own.
    World w;
    Transform& head = w.Make("head", nullptr);
    w.Strand("", head, "hair_physics", 2);
    SwingBone::Attach(nullptr, {head.GetChild(0)});
    w.Frame();
    w.Frame();
    SwingBoneProcessor* p = SwingBoneProcessor::Instance();
    ASSERT_EQ(p->SlotCount(), 3u);
    for (std::size_t s = 0; s < 3; ++s) {
        // Each rate is multiplied by the frame time: 5 / 60 = 0.0833, 30 / 60 = 0.5 and 50 / 60 =
        // 0.8333.
        EXPECT_NEAR(p->Job().drags[s], 0.0833333f, 1e-5f);
        EXPECT_NEAR(p->Job().angelDrags[s], 0.5f, 1e-5f);
        EXPECT_NEAR(p->Job().restoreDrags[s], 0.8333333f, 1e-5f);
    }
    EXPECT_TRUE(p->Job().parentPositions[0] == head.Position());
    // Slot 2 is the second link. Its direct parent is the first link, yet the buffer holds the
    // position of the strand's top.
    EXPECT_TRUE(p->Job().parentPositions[2] == head.GetChild(0)->Position()) << "later nodes take the swing bone's own position";
    }
    World slow;
    Transform& h2 = slow.Make("head", nullptr);
    slow.Strand("", h2, "hair_physics", 1);
    SwingBone::Attach(nullptr, {h2.GetChild(0)});
    slow.Frame(0.05f);
    slow.Frame(0.05f);
    SwingBoneProcessor* q = SwingBoneProcessor::Instance();
    // At 0.05 s the drag is 5 * 0.05 = 0.25. The other two would be 1.5 and 2.5 and are capped at
    // 1, since a larger blend factor would overshoot its target.
    EXPECT_NEAR(q->Job().drags[0], 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(q->Job().angelDrags[0], 1.0f);
    EXPECT_FLOAT_EQ(q->Job().restoreDrags[0], 1.0f);
}

TEST(SwingBoneProcessor, AShortFrameSchedulesNoStep) {
    World w;
    Transform& head = w.Make("head", nullptr);
    Transform& top = w.Strand("", head, "hair_physics", 1);
    SwingBone::Attach(nullptr, {&top});
    w.Frame();
    SwingBoneProcessor* p = SwingBoneProcessor::Instance();
    const std::size_t steps = p->StepCount();
    top.SetLocalRotation(Quaternion::Euler(30, 0, 0));
    // A frame of 0.005 s is too short to step, while one of 1/60 s is long enough. The pose must
    // stay exactly as set, hence the comparison without tolerance.
    w.Frame(0.005f);
    EXPECT_FALSE(p->Scheduled());
    EXPECT_EQ(p->StepCount(), steps);
    EXPECT_TRUE(Quaternion::ExactlyEquals(top.LocalRotation(), Quaternion::Euler(30, 0, 0)));
    w.Frame();
    // Just one step is added; the short frame isn't made up for with a second one.
    EXPECT_EQ(p->StepCount(), steps + 1);
}

TEST(SwingBoneProcessor, TheFirstStepAfterARebuildOnlyRestores) {
    World w;
    Transform& head = w.Make("head", nullptr);
    Transform& top = w.Strand("", head, "hair_physics", 1);
    SwingBone* bone = SwingBone::Attach(nullptr, {&top})[0];
    w.Frame();
    w.Frame();
    // Leaving and joining again rebuilds the buffers from the swing bone's cleared history.
    bone->SetEnabled(false);
    bone->SetEnabled(true);
    const Quaternion bent = Quaternion::Euler(0, 0, 40);
    top.SetLocalRotation(bent);
    // With history in place this jump would make the strand lag. Here it must have no effect on
    // the rotation.
    head.SetPosition({0.3f, 0, 0});
    w.Frame();
    // Restoring covers 50 / 60 of the way to the initial rotation, so of the 40 degrees about z
    // some 6.7 remain. The dot product limit below allows an error of about 0.16 degrees.
    const Quaternion expected = Quaternion::Slerp(bent, Quaternion::Identity(), 50.0f / 60.0f);
    EXPECT_GT(Quaternion::Dot(top.LocalRotation(), expected), 0.999999f);
    const SwingBoneProcessor* p = SwingBoneProcessor::Instance();
    // The step leaves the resulting pose as history, ready for the next one to measure motion
    // against.
    EXPECT_GT(Quaternion::Dot(p->Job().lastRotations[0], top.Rotation()), 0.999999f);
    EXPECT_TRUE(p->Job().lastPositions[0] == top.Position());
}

TEST(SwingBoneProcessor, ADragOfZeroAndTheLodFlagLeaveThePoseAlone) {
    World w;
    auto* ctx = w.scene.CreateObject("ctx")->AddComponent<LodContext>();
    Transform& head = w.Make("head", nullptr);
    Transform& still = w.Strand("a", head, "hair_physics_x", 2);
    Transform& lod = w.Strand("b", head, "tail_physics", 2);
    SwingBone::Attach(nullptr, {&still});
    SwingBone::Attach(ctx, {&lod});
    // A second flag is set as well, so the swing bone flag has to be tested as a bit and not by
    // comparing the whole value.
    ctx->flags = DovinaLODFlags::DisableSwingBone | DovinaLODFlags::DisableBlendShapes;
    w.Frame();
    for (int f = 0; f < 20; ++f) {
        const Quaternion pose = Quaternion::Euler(static_cast<float>(f), 0, 10);
        head.SetPosition({0.02f * static_cast<float>(f), 0, 0});
        // The pose is written anew before each frame, as an animation would do, and must come
        // through unchanged even though the head moves as well.
        for (Transform* t : {&still, still.GetChild(0), &lod, lod.GetChild(0)}) t->SetLocalRotation(pose);
        w.Frame();
        for (Transform* t : {&still, still.GetChild(0), &lod, lod.GetChild(0)}) {
            ASSERT_TRUE(Quaternion::ExactlyEquals(t->LocalRotation(), pose)) << t->Name() << " frame " << f;
        }
    }
    // Allowed again, the strand moves.
    ctx->flags = DovinaLODFlags::None;
    lod.SetLocalRotation(Quaternion::Euler(0, 0, 30));
    w.Frame();
    EXPECT_FALSE(Quaternion::ExactlyEquals(lod.LocalRotation(), Quaternion::Euler(0, 0, 30)));
}

// Moves the head sideways, turning a little about the vertical (the step lags only bones whose
// rotation changes); answers how far the tip fell behind, in the head's frame.
float TipLag(World& w, Transform& head, Transform& tip, int movingFrames) {
    // Taken before the first move, so the strand should be at rest when this is called. Measuring
    // in the head's frame removes the head's own motion and leaves only the swing.
    const float restX = head.InverseTransformPoint(tip.Position()).x;
    float lag = 0.0f;
    for (int f = 0; f < movingFrames; ++f) {
        head.SetPosition({0.01f * static_cast<float>(f), 0, 0});
        head.SetRotation(Quaternion::Euler(0, 3.0f * std::sin(0.4f * static_cast<float>(f)), 0));
        w.Frame();
        // Keeps the largest lag seen. It starts at 0, so a tip that only ran ahead would give 0
        // and not a negative number.
        lag = std::max(lag, restX - head.InverseTransformPoint(tip.Position()).x);
    }
    return lag;
}

TEST(SwingBoneProcessor, TheStrandTrailsTheMotionAndSettlesBackToRest) {
    World w;
    Transform& head = w.Make("head", nullptr);
    Transform& top = w.Strand("", head, "hair_physics", 4);
    Transform* tip = &top;
    while (tip->ChildCount()) tip = tip->GetChild(0);
    SwingBone::Attach(nullptr, {&top});
    w.Frame();
    const Vector3 restOffset = head.InverseTransformPoint(tip->Position());
    EXPECT_GT(TipLag(w, head, *tip, 30), 0.01f) << "the tip stays behind while the head moves";
    // 240 frames at 1/60 s give the strand four seconds to settle while the head stands still.
    for (int f = 0; f < 240; ++f) w.Frame();
    // At rest: nothing moves any more, and every node is back near its initial rotation (the
    // step stops updating a node's history once it turns by less than its equality bound).
    const SwingBone& bone = *top.GetObject().GetComponent<SwingBone>();
    std::vector<Quaternion> before;
    for (const auto& node : bone.nodes) before.push_back(node.transform->LocalRotation());
    for (int f = 0; f < 30; ++f) w.Frame();
    for (std::size_t n = 0; n < bone.nodes.size(); ++n) {
        const Transform& t = *bone.nodes[n].transform;
        // Two separate limits: no more than 0.01 degrees of drift over another 30 frames, but up
        // to 1 degree away from the initial rotation.
        EXPECT_LT(Quaternion::Angle(t.LocalRotation(), before[n]), 0.01f) << t.Name() << " still moving";
        EXPECT_LT(Quaternion::Angle(t.LocalRotation(), bone.nodes[n].m_initialRotation), 1.0f) << t.Name();
    }
    const Vector3 settled = head.InverseTransformPoint(tip->Position());
    // The head ends up away from where it began, so both offsets are taken in its own frame.
    EXPECT_NEAR(settled.x, restOffset.x, 0.01f);
    EXPECT_NEAR(settled.y, restOffset.y, 0.01f);
}

TEST(SwingBoneProcessor, ANewAvatarsSwingBonesResetEveryonesHistory) {
    World w;
    Transform& head = w.Make("head", nullptr);
    Transform& top = w.Strand("", head, "hair_physics", 2);
    SwingBone::Attach(nullptr, {&top});
    w.Frame();
    // Only the history this builds up matters here; the lag it returns isn't used.
    TipLag(w, head, top, 10);
    const SwingBoneProcessor* p = SwingBoneProcessor::Instance();
    EXPECT_FALSE(Quaternion::ExactlyEquals(p->Job().lastRotations[0], Quaternion::Identity()));
    Transform& second = w.Make("head2", nullptr);
    SwingBone::Attach(nullptr, {&w.Strand("b", second, "hair_physics", 1)});
    w.Frame(0.005f);  // the newcomer starts; the rebuild waits for a stepping frame
    w.Frame(0.005f);
    EXPECT_EQ(p->SlotCount(), 3u) << "the rebuild comes with the next step";
    w.Frame();
    // Three nodes of the first strand plus two of the new one, a top with one link.
    EXPECT_EQ(p->SlotCount(), 5u);
    // The first step after the rebuild took history from the tasks: no lag, last rotations are
    // the nodes' own world rotations now.
    EXPECT_GT(Quaternion::Dot(p->Job().lastRotations[0], top.Rotation()), 0.999999f);
    EXPECT_TRUE(p->Job().lastPositions[0] == top.Position());
}

TEST(SwingBoneProcessor, RemovedSwingBonesLeaveTheBuffers) {
    World w;
    Transform& head = w.Make("head", nullptr);
    Transform& top = w.Strand("", head, "hair_physics", 2);
    Transform& other = w.Strand("o", head, "tail_physics", 1);
    SwingBone::Attach(nullptr, {&top, &other});
    w.Frame();
    SwingBoneProcessor* p = SwingBoneProcessor::Instance();
    EXPECT_EQ(p->SlotCount(), 5u);
    top.GetObject().GetComponent<SwingBone>()->SetEnabled(false);
    // The count of swing bones drops at once, while the slots follow only with the next frame: of
    // 3 + 2 = 5, the 2 of the other strand are left.
    EXPECT_EQ(p->SwingBoneCount(), 1u);
    w.Frame();
    EXPECT_EQ(p->SlotCount(), 2u);
    w.scene.DestroyImmediate(&other.GetObject());
    EXPECT_EQ(p->SwingBoneCount(), 0u);
    // With no swing bones left the frame must still rebuild, or the slots of the destroyed strand
    // would stay behind.
    w.Frame();
    EXPECT_EQ(p->SlotCount(), 0u);
    // From here on p points to a destroyed component, so the checks that follow go through the
    // static functions.
    w.scene.DestroyImmediate(&p->GetObject());
    EXPECT_TRUE(SwingBoneProcessor::IsDestroyed());
    EXPECT_EQ(SwingBoneProcessor::Instance(), nullptr) << "none is made again";
    top.GetObject().GetComponent<SwingBone>()->SetEnabled(true);  // nothing to register with
}

// Several avatars with branching strands, moved along a path: every world transform, frame by frame.
std::vector<Quaternion> RunAvatars(int threads) {
    World w(threads);
    std::vector<Transform*> heads;
    for (int a = 0; a < 6; ++a) {
        Transform& root = w.Make("avatar" + std::to_string(a), nullptr, {static_cast<float>(a), 0, 0});
        Transform& head = w.Make("head", &root, {0, 1.6f, 0});
        // Despite its name, the list holds the avatar roots; the head transforms are carried along
        // as their children.
        heads.push_back(&root);
        for (int s = 0; s < 4; ++s) {
            Transform& top = w.Strand("s" + std::to_string(s), head, "hair_physics_" + std::to_string(4 + s) + "_20", 5);
            top.SetLocalRotation(Quaternion::Euler(5.0f * static_cast<float>(s), 0, 0));
            // The first link already has the second link as child 0, so the branch becomes child
            // 1, which is how the next line finds it. It gets a swing bone of its own and so
            // leaves the strand's nodes.
            w.Make("branch_physics_9", top.GetChild(0));
            SwingBone::Attach(nullptr, {&top, top.GetChild(0)->GetChild(1)});
        }
    }
    std::vector<Quaternion> out;
    for (int f = 0; f < 90; ++f) {
        for (std::size_t a = 0; a < heads.size(); ++a) {
            const float t = static_cast<float>(f) / 30.0f + static_cast<float>(a);
            heads[a]->SetPosition({static_cast<float>(a) + 0.3f * std::sin(t * 3.0f), 0.1f * std::cos(t * 5.0f), 0});
            heads[a]->SetRotation(Quaternion::Euler(0, 20.0f * std::sin(t * 2.0f), 0));
        }
        // Every seventh frame is longer, so the rates change during the run: a drag of 4 gives
        // 0.067 in a usual frame and 0.12 in a long one.
        w.Frame(f % 7 == 3 ? 0.03f : 1.0f / 60.0f);
        for (Transform* root : heads) {
            // The walk order depends only on the hierarchy, so a given index means the same
            // transform and frame in every run. Each avatar adds 2 + 4 * 7 = 30 rotations per
            // frame.
            std::vector<Transform*> stack{root};
            while (!stack.empty()) {
                Transform* t = stack.back();
                stack.pop_back();
                out.push_back(t->Rotation());
                for (Transform* c : t->Children()) stack.push_back(c);
            }
        }
    }
    return out;
}

TEST(SwingBoneProcessor, OneFourAndFifteenThreadsGiveIdenticalTransforms) {
    const auto one = RunAvatars(1);
    ASSERT_FALSE(one.empty());
    for (int threads : {4, 15}) {
        const auto many = RunAvatars(threads);
        ASSERT_EQ(many.size(), one.size());
        std::size_t differing = 0;
        // Compared without tolerance: the way the work is split over threads may not change even
        // the rounding.
        for (std::size_t i = 0; i < one.size(); ++i) differing += Quaternion::ExactlyEquals(one[i], many[i]) ? 0 : 1;
        EXPECT_EQ(differing, 0u) << threads << " threads";
    }
    // And they did move.
    std::size_t moved = 0;
    // The 90 is the number of frames in RunAvatars and must change along with it. Six avatars of
    // 30 transforms give 180 entries a frame, so more than 90 of them have to differ between the
    // first frame and the last.
    const std::size_t perFrame = one.size() / 90;
    for (std::size_t i = 0; i < perFrame; ++i) moved += Quaternion::ExactlyEquals(one[i], one[one.size() - perFrame + i]) ? 0 : 1;
    EXPECT_GT(moved, perFrame / 2);
}

} // namespace
} // namespace qv
