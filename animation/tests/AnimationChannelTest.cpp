/*
 * Checks how animation channels pick, edit and apply their keys. A channel is built from a shared
 * key list and bound to bone or blend shape handles, and `Animate` then moves what is bound
 * towards the key of the given frame. The first tests work on the keys alone: looping, smoothing,
 * fades and copies. The later ones bind channels to a scene's bones or to a fake mesh and read the
 * resulting rotation or weight, with numbers chosen so that a changed order of offset, mapper,
 * mirror and multiplier gives a different result.
 */
#include "animation/BoneTransform.h"
#include "animation/MorphChannel.h"
#include "animation/MorphTransform.h"
#include "animation/RotationChannel.h"
#include "animation/RotationToMorphChannel.h"
#include "engine/Quaternion.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qv {
namespace {

using engine::Quaternion;
using engine::Vector3;

// An in-memory mesh whose weights a test can set and read directly. Indices aren't checked, so
// `shapes` must be larger than any index a handle uses.
class FakeMesh : public IBlendShapeMesh {
public:
    explicit FakeMesh(int shapes) : weights(static_cast<std::size_t>(shapes), 0.0f) {}
    bool Exists() const override { return alive; }
    float GetBlendShapeWeight(int index) const override { return weights[static_cast<std::size_t>(index)]; }
    void SetBlendShapeWeight(int index, float weight) override { weights[static_cast<std::size_t>(index)] = weight; }

    std::vector<float> weights;
    // Clearing this makes the mesh report itself as destroyed while its weights stay readable, so
    // a test can prove that nothing was written to them.
    bool alive = true;
};

// The last argument is the frame rate. At 30 frames a second, a fade of 0.1 seconds covers three
// keys.
std::shared_ptr<MorphChannel> Morph(std::vector<float> keys, bool loop = false) {
    return std::make_shared<MorphChannel>("Corner_In", std::make_shared<std::vector<float>>(std::move(keys)), loop, true,
                                          false, false, 30);
}

// The keys are Euler angles in degrees. A bound bone is turned by the negative of a key, so most
// keys below are negative where a positive turn is expected.
std::shared_ptr<RotationChannel> Rotation(std::vector<Vector3> keys, bool loop = false, bool mirror = true) {
    return std::make_shared<RotationChannel>("Mid_Head_Jnt_03", std::make_shared<std::vector<Vector3>>(std::move(keys)),
                                             loop, mirror, false, true, 30);
}

// Each key equals its index, so the value a channel returns tells which key it picked.
std::vector<float> Ramp(int count) {
    std::vector<float> keys;
    for (int i = 0; i < count; ++i) keys.push_back(static_cast<float>(i));
    return keys;
}

struct KeyCase {
    int keyCount;
    bool loop;
    int frame;
    float expected;  // keys are their own index
};

class CalculateKeyframeTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CalculateKeyframeTest, PicksTheKeyOfTheFrame) {
    const KeyCase& c = GetParam();
    auto channel = Morph(Ramp(c.keyCount), c.loop);
    EXPECT_FLOAT_EQ(channel->CalculateKeyframe(c.frame), c.expected);
}

// Without looping, frames past the end hold the last key. With looping, ten keys repeat every nine
// frames: 25 gives 25 mod 9 = 7, 18 gives 0 and 10 gives 1, while frame 9 still shows key 9.
// Negative frames give key 0. A single looping key would make that divisor 0, so it needs its own
// case, and an empty list gives 0.
INSTANTIATE_TEST_SUITE_P(
    Frames, CalculateKeyframeTest,
    ::testing::Values(KeyCase{10, false, 25, 9}, KeyCase{10, false, 3, 3}, KeyCase{10, true, 25, 7},
                      KeyCase{10, true, 9, 9}, KeyCase{10, true, 18, 0}, KeyCase{10, true, 10, 1},
                      KeyCase{10, false, -4, 0}, KeyCase{10, true, -4, 0}, KeyCase{1, true, 7, 0},
                      KeyCase{1, false, 7, 0}, KeyCase{0, false, 3, 0}, KeyCase{0, true, 3, 0}));

TEST(AnimationChannelTest, ChannelWithoutKeysGivesTheZeroVector) {
    auto channel = Rotation({});
    for (int frame : {-1, 0, 5, 100}) EXPECT_TRUE(Vector3::ExactlyEquals(channel->CalculateKeyframe(frame), Vector3::Zero()));
}

// The channel keeps the caller's list and not a copy of it. A key added through the channel
// therefore appears in the list of every other holder.
TEST(AnimationChannelTest, KeyListIsSharedWithItsOwner) {
    auto keys = std::make_shared<std::vector<float>>(std::vector<float>{1, 2});
    MorphChannel channel("x", keys, false, false, false, false, 30);
    channel.AddKeyframe(3);
    EXPECT_EQ(keys->size(), 3u);
    EXPECT_EQ(&channel.GetKeyframes(), keys.get());
    EXPECT_EQ(channel.GetLength(), 3);
}

TEST(AnimationChannelTest, DefaultConstructionLoopsAndMirrors) {
    MorphChannel channel;
    EXPECT_TRUE(channel.CanChannelLoop());
    EXPECT_TRUE(channel.CanChannelMirror());
    EXPECT_FALSE(channel.IsStreamed());
    EXPECT_TRUE(channel.Enabled());
    EXPECT_EQ(channel.GetLength(), 0);
    channel.ToggleChannel(false);
    EXPECT_FALSE(channel.Enabled());
}

struct SmoothCase {
    std::vector<float> keys;
    std::vector<float> expected;
};

class SmoothTest : public ::testing::TestWithParam<SmoothCase> {};

TEST_P(SmoothTest, AveragesInPlaceLeftToRight) {
    auto channel = Morph(GetParam().keys);
    channel->Smooth();
    const auto& keys = channel->GetKeyframes();
    ASSERT_EQ(keys.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_FLOAT_EQ(keys[i], GetParam().expected[i]) << i;
}

// Each key after the first becomes the mean of the already smoothed key before it and the
// untouched key after it; the last one uses itself in place of the missing next key. For 0, 10, 0,
// 10 that is (0 + 0) / 2 = 0, then (0 + 10) / 2 = 5, then (5 + 10) / 2 = 7.5. The first key never
// changes, so lists of one key or none stay as they are.
INSTANTIATE_TEST_SUITE_P(Keys, SmoothTest,
                         ::testing::Values(SmoothCase{{0, 10, 0, 10}, {0, 0, 5, 7.5f}}, SmoothCase{{4}, {4}},
                                           SmoothCase{{}, {}}, SmoothCase{{2, 6}, {2, 4}},
                                           SmoothCase{{8, 0, 0, 0, 0}, {8, 4, 2, 1, 0.5f}}));

TEST(AnimationChannelTest, SmoothLeavesRotationKindsAlone) {
    // Smoothing would turn the middle key into (0 + 0) / 2 = 0, so a value still at 10 shows that
    // the call did nothing.
    auto channel = Rotation({{0, 0, 0}, {0, 0, 10}, {0, 0, 0}});
    channel->Smooth();
    EXPECT_FLOAT_EQ(channel->GetKeyframes()[1].z, 10.0f);
}

TEST(AnimationChannelTest, FadeoutFallsToHalfAndStaysThere) {
    auto morph = Morph({10, 80});
    // Appends 0.1 x 30 = 3 copies of the last key, scaled by 1, 2/3 and 1/2. The last factor would
    // be 1/3, but it never falls below one half.
    morph->AddFadeout(0.1f);
    const auto& keys = morph->GetKeyframes();
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_FLOAT_EQ(keys[2], 80.0f);
    EXPECT_NEAR(keys[3], 53.3333f, 1e-3f);
    EXPECT_FLOAT_EQ(keys[4], 40.0f);

    auto jaw = Rotation({{0, 0, -4}});
    jaw->AddFadeout(0.2f);
    ASSERT_EQ(jaw->GetLength(), 7);
    // Six keys for 0.2 seconds. The factors fall by a sixth each time, from 1 to 3/6, and the last
    // two are held at one half instead of going on to 2/6 and 1/6.
    const float expected[] = {-4, -4 * 5.0f / 6, -4 * 4.0f / 6, -2, -2, -2};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(jaw->GetKeyframes()[static_cast<std::size_t>(i + 1)].z, expected[i], 1e-5f) << i;
}

TEST(AnimationChannelTest, FadeoutWithoutKeysAppendsZeros) {
    // A null key list is allowed, and the fade still appends its three keys. There is no last key
    // to repeat, so they are zero.
    RotationToMorphChannel channel("x", nullptr, false, false, false, false, 30);
    channel.AddFadeout(0.1f);
    ASSERT_EQ(channel.GetLength(), 3);
    for (const Vector3& key : channel.GetKeyframes()) EXPECT_TRUE(Vector3::ExactlyEquals(key, Vector3::Zero()));
}

struct FadeinCase {
    int keyCount;
    float duration;
    // May be smaller than the number of frames in the fade, because short key lists limit it.
    int scaledCount;  // keys 0 .. scaledCount-1 scaled by i / scaledCount
};

class FadeinTest : public ::testing::TestWithParam<FadeinCase> {};

TEST_P(FadeinTest, RampsTheFirstKeysFromZero) {
    const FadeinCase& c = GetParam();
    std::vector<Vector3> keys(static_cast<std::size_t>(c.keyCount), Vector3(0, 0, 6));
    auto jaw = Rotation(keys);
    jaw->AddFadein(c.duration);
    for (int i = 0; i < c.keyCount; ++i) {
        // The divisor is the scaled count, so the ramp doesn't reach 1 within it: with six scaled
        // keys the factors run from 0 to 5/6, and the seventh key is the first at full value.
        const float factor = i < c.scaledCount ? static_cast<float>(i) / static_cast<float>(c.scaledCount) : 1.0f;
        EXPECT_NEAR(jaw->GetKeyframes()[static_cast<std::size_t>(i)].z, 6 * factor, 1e-5f) << i;
    }
}

// A fade of 0.2 seconds is six frames. Ten keys have room for all six, but four keys scale just
// the first three, so the last key keeps its full value. At least one key is scaled if there is
// any, so a duration of 0 still sets key 0 to zero.
INSTANTIATE_TEST_SUITE_P(Durations, FadeinTest,
                         ::testing::Values(FadeinCase{4, 0.2f, 3}, FadeinCase{10, 0.2f, 6}, FadeinCase{1, 0.2f, 1},
                                           FadeinCase{10, 0.0f, 1}, FadeinCase{0, 0.2f, 0}));

TEST(AnimationChannelTest, FadeinLeavesMorphChannelsAlone) {
    auto morph = Morph({5, 5, 5});
    morph->AddFadein(1.0f);
    EXPECT_EQ(morph->GetKeyframes(), (std::vector<float>{5, 5, 5}));
}

TEST(AnimationChannelTest, CopyCopiesKeysAndFlagsButNotBindings) {
    auto keys = std::make_shared<std::vector<Vector3>>(std::vector<Vector3>{{1, 2, 3}});
    RotationChannel original("jaw", keys, true, false, true, true, 60);
    engine::Scene scene;
    engine::Object* bone = scene.CreateObject("bone");
    original.Bind(std::make_shared<BoneTransform>("jaw", &bone->GetTransform()));
    original.OffsetChannel({1, 1, 1});

    // `Copy` returns the base type, so the cast also proves that the copy is of the same kind as
    // the original.
    auto copy = std::dynamic_pointer_cast<RotationChannel>(original.Copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetChannelName(), "jaw");
    EXPECT_TRUE(copy->CanChannelLoop());
    EXPECT_FALSE(copy->CanChannelMirror());
    EXPECT_TRUE(copy->IsStreamed());
    EXPECT_TRUE(copy->IsLipsyncChannel());
    EXPECT_EQ(copy->GetFramerate(), 60);
    // The original is bound to a bone at this point, so null shows that the binding was left
    // behind. A copy has to be bound before it can drive anything.
    EXPECT_EQ(copy->GetBoneTransform(), nullptr);
    copy->AddKeyframe({4, 5, 6});
    // The copy has its own key list, unlike a channel constructed from a shared one: adding to it
    // leaves the original's list at one key.
    EXPECT_EQ(keys->size(), 1u);

    auto morphCopy = Morph({1, 2})->Copy();
    EXPECT_NE(std::dynamic_pointer_cast<MorphChannel>(morphCopy), nullptr);
    // Copying must also work for a channel that was given no key list.
    auto r2m = RotationToMorphChannel("x", nullptr, false, false, false, false, 30).Copy();
    EXPECT_NE(std::dynamic_pointer_cast<RotationToMorphChannel>(r2m), nullptr);
}

class RotationChannelTest : public ::testing::Test {
protected:
    // Has to be declared before `bone`, whose initializer creates an object in it. The scene owns
    // that object, and `bone` is just a reference into it.
    engine::Scene scene;
    engine::Transform& bone = scene.CreateObject("Mid_Head_Jnt_03")->GetTransform();
};

TEST_F(RotationChannelTest, KeysTurnTheBoneFromItsInitialRotation) {
    bone.SetLocalRotation(Quaternion::Euler(10, 20, 30));
    auto handle = std::make_shared<BoneTransform>("jaw", &bone);
    const Vector3 initial = handle->GetInitialRotation().EulerAngles();
    // Keys are subtracted from the bone's initial angles. A key equal to those angles therefore
    // gives the identity, and a zero key gives the initial rotation back.
    auto channel = Rotation({initial, Vector3::Zero()});
    // The handle was created after the bone was turned, which is what makes 10, 20, 30 its initial
    // rotation.
    channel->Bind(handle);

    channel->Animate(0, 1.0f);
    EXPECT_TRUE(bone.LocalRotation() == Quaternion::Identity());
    EXPECT_TRUE(handle->IsTransformUpdated());
    channel->Animate(1, 1.0f);
    EXPECT_TRUE(bone.LocalRotation() == Quaternion::Euler(10, 20, 30));
    EXPECT_TRUE(channel->GetPreviousRotation() == Quaternion::Euler(10, 20, 30));
}

TEST_F(RotationChannelTest, TransitionEasesFromThePreviousRotation) {
    auto handle = std::make_shared<BoneTransform>("jaw", &bone);
    auto channel = Rotation({{0, 0, -40}});
    channel->Bind(handle);
    channel->Animate(0, 0.5f);  // previous rotation starts at identity
    // The key of -40 stands for a target of 40 degrees, and half the way there from the identity
    // is 20.
    EXPECT_TRUE(bone.LocalRotation() == Quaternion::Euler(0, 0, 20));
    // This call starts from the 20 degrees the previous one left. An unlimited factor of 3 would
    // carry the bone past 40.
    channel->Animate(0, 3.0f);  // clamped to 1
    EXPECT_TRUE(bone.LocalRotation() == Quaternion::Euler(0, 0, 40));
}

TEST(RotationChannelLifetime, ABoneDestroyedUnderTheChannelIsLeftAlone) {
    engine::Scene scene;
    engine::Object* head = scene.CreateObject("Head");
    engine::Object* jaw = scene.CreateObject("Jaw", &head->GetTransform());
    auto handle = std::make_shared<BoneTransform>("jaw", &jaw->GetTransform());
    auto channel = Rotation({Vector3::Zero(), Vector3{0, 0, 20}});
    channel->Bind(handle);
    channel->Animate(0, 1.0f);
    // Destroying the head takes the jaw below it along, although the handle and the channel still
    // exist.
    scene.Destroy(head);
    scene.EndFrame();
    scene.EndFrame();  // the bone's memory is gone
    // The handle must notice that its bone is gone and give null, not a stale pointer. The
    // `Animate` call below depends on this, and the test passes if it returns without touching the
    // bone.
    EXPECT_EQ(handle->GetBone(), nullptr);
    channel->Animate(1, 1.0f);
}

TEST_F(RotationChannelTest, OffsetAndMultipliersThenMapperThenMirror) {
    auto handle = std::make_shared<BoneTransform>("eye", &bone);
    handle->SetWeightMultiplier(std::vector<float>{2, 1, 1});
    auto channel = Rotation({{10, 0, 0}});
    channel->OffsetChannel({5, 0, 0});
    // The added 1 fixes the order of the steps. With the mapper before the multiplier the result
    // would be (15 + 1) x 2 = 32 in size, and with the mirror before the mapper it would be -30 +
    // 1 = -29.
    channel->Bind({handle}, [](const Vector3& v) { return v + Vector3(1, 0, 0); });
    channel->MirrorChannel({-1, 1, 1});
    channel->Animate(0, 1.0f);
    // ((10 + 5) x 2 + 1) x -1 = -31, subtracted from the initial angle 0
    EXPECT_TRUE(bone.LocalRotation() == Quaternion::Euler(31, 0, 0));
}

TEST_F(RotationChannelTest, MirrorRequestIsIgnoredWhenTheChannelCannotMirror) {
    auto handle = std::make_shared<BoneTransform>("jaw", &bone);
    // The last argument builds a channel that can't mirror. Had the request been obeyed, the key
    // would become 30 and the bone would turn to -30.
    auto channel = Rotation({{0, 0, -30}}, false, false);
    channel->Bind(handle);
    channel->MirrorChannel({1, 1, -1});
    channel->Animate(0, 1.0f);
    EXPECT_TRUE(bone.LocalRotation() == Quaternion::Euler(0, 0, 30));
}

TEST_F(RotationChannelTest, BindingRules) {
    auto boneHandle = std::make_shared<BoneTransform>("jaw", &bone);
    auto mesh = std::make_shared<FakeMesh>(1);
    auto morphHandle = std::make_shared<MorphTransform>("shape", mesh, 0);
    auto channel = Rotation({{0, 0, -30}});

    // A morph handle in first place leaves the channel without a bone, even though a bone follows
    // it in the list.
    channel->Bind({morphHandle, boneHandle});  // the first entry only
    EXPECT_EQ(channel->GetBoneTransform(), nullptr);
    channel->Bind(boneHandle);
    // An empty list doesn't unbind: the bone from the previous call stays.
    channel->Bind(IAnimationChannel::TransformList{});
    EXPECT_EQ(channel->GetBoneTransform(), boneHandle);
    channel->Bind(IAnimationChannel::TransformList{}, [](const Vector3& v) { return v * 2.0f; });
    // The new mapper doubles the key to -60 while the bone bound earlier is still in use, hence 60
    // degrees.
    channel->Animate(0, 1.0f);  // the mapper is set even for an empty list
    EXPECT_TRUE(bone.LocalRotation() == Quaternion::Euler(0, 0, 60));

    auto unbound = Rotation({{0, 0, -30}});
    unbound->Animate(0, 1.0f);  // nothing to drive
    // Without a bone even the previous rotation stays untouched, so a later binding would start
    // easing from the identity.
    EXPECT_TRUE(unbound->GetPreviousRotation() == Quaternion::Identity());
}

TEST(MorphChannelTest, EasesEachShapeTowardsTheWeightedKey) {
    auto mesh = std::make_shared<FakeMesh>(2);
    mesh->weights = {20, 0};
    auto shape = std::make_shared<MorphTransform>("Corner_In", mesh, 0);
    // Scales the key and not the easing: the target becomes 80 x 0.5 = 40.
    shape->SetWeightMultiplier(0.5f);
    auto channel = Morph({80});
    channel->Bind(shape);
    channel->Animate(0, 0.5f);  // smooth step at 0.5 is halfway: 20 -> 40
    EXPECT_FLOAT_EQ(mesh->weights[0], 30.0f);
    EXPECT_TRUE(shape->IsTransformUpdated());
    // Starts from the 30 left by the first call, with 10 still to go to the target. Repeated calls
    // with the same factor therefore keep closing in on the key.
    channel->Animate(0, 0.25f);  // s = 3/16 - 2/64 = 0.15625
    EXPECT_FLOAT_EQ(mesh->weights[0], 30.0f + 10.0f * 0.15625f);
}

TEST(MorphChannelTest, SkipsShapesOfDestroyedMeshes) {
    auto gone = std::make_shared<FakeMesh>(1);
    gone->alive = false;
    auto alive = std::make_shared<FakeMesh>(1);
    auto goneShape = std::make_shared<MorphTransform>("a", gone, 0);
    auto aliveShape = std::make_shared<MorphTransform>("b", alive, 0);
    auto channel = Morph({50});
    // The dead shape comes first on purpose: skipping it must not end the loop before the live one
    // is driven.
    channel->Bind({goneShape, aliveShape});
    channel->Animate(0, 1.0f);
    EXPECT_FLOAT_EQ(gone->weights[0], 0.0f);
    EXPECT_FALSE(goneShape->IsTransformUpdated());
    EXPECT_FLOAT_EQ(alive->weights[0], 50.0f);
}

TEST(MorphChannelTest, EveryBindingReplacesTheShapesAndSkipsBones) {
    engine::Scene scene;
    auto bone = std::make_shared<BoneTransform>("jaw", &scene.CreateObject("jaw")->GetTransform());
    auto mesh = std::make_shared<FakeMesh>(2);
    auto a = std::make_shared<MorphTransform>("a", mesh, 0);
    auto b = std::make_shared<MorphTransform>("b", mesh, 1);
    MorphChannel channel;
    // Bones in the list are passed over without ending the binding, so both shapes around this one
    // are kept.
    channel.Bind({a, bone, b});
    EXPECT_EQ(channel.MorphTransforms().size(), 2u);
    channel.Bind({b}, [](const Vector3& v) { return v; });
    ASSERT_EQ(channel.MorphTransforms().size(), 1u);
    EXPECT_EQ(channel.MorphTransforms()[0], b);
    // Even a binding that holds nothing usable replaces the old one, so the list ends up empty. A
    // rotation channel differs here: it keeps its bone when given an empty list.
    channel.Bind(bone);
    EXPECT_TRUE(channel.MorphTransforms().empty());
}

TEST(RotationToMorphChannelTest, MapperThenMirrorThenMultipliersWithoutOffset) {
    auto mesh = std::make_shared<FakeMesh>(1);
    auto shape = std::make_shared<MorphTransform>("blink", mesh, 0);
    shape->SetWeightMultiplier(std::vector<float>{0.5f, 1, 1});
    RotationToMorphChannel channel("eyelid", std::make_shared<std::vector<Vector3>>(std::vector<Vector3>{{3, 0, 0}}),
                                   false, true, false, false, 30);
    // This offset must have no effect on the weight. If it were added before the mapper, the
    // result would be (103 + 4) x 0.5 = 53.5.
    channel.OffsetChannel({100, 0, 0});
    channel.Bind({shape}, [](const Vector3& v) { return Vector3(v.x + 4, 0, 0); });
    channel.MirrorChannel({-1, 1, 1});
    channel.Animate(0, 1.0f);
    // Halving before the mapper would give 3 x 0.5 + 4 = 5.5 instead. The sign left by the mirror
    // disappears because the weight is a length.
    EXPECT_FLOAT_EQ(mesh->weights[0], 3.5f);  // |(3 + 4) x -1 x 0.5|
}

TEST(RotationToMorphChannelTest, WeightIsTheLengthOfTheKey) {
    auto mesh = std::make_shared<FakeMesh>(1);
    auto shape = std::make_shared<MorphTransform>("jaw_open", mesh, 0);
    // The length is the square root of 9 + 16, which is 5. The direction of the turn is lost, so
    // opposite rotations give the same weight.
    RotationToMorphChannel channel("jaw", std::make_shared<std::vector<Vector3>>(std::vector<Vector3>{{3, -4, 0}}),
                                   false, false, false, false, 30);
    channel.Bind(shape);
    channel.Animate(0, 1.0f);
    EXPECT_FLOAT_EQ(mesh->weights[0], 5.0f);
}

TEST(RotationToMorphChannelTest, ListBindingsAppendSoAShapeBoundTwiceIsDrivenTwice) {
    auto mesh = std::make_shared<FakeMesh>(1);
    auto shape = std::make_shared<MorphTransform>("s", mesh, 0);
    RotationToMorphChannel channel("jaw", std::make_shared<std::vector<Vector3>>(std::vector<Vector3>{{0, 0, 80}}),
                                   false, false, false, false, 30);
    const IAnimationChannel::TransformList list{shape};
    channel.Bind(list);
    // Lists are appended here, while a morph channel replaces its shapes on every binding. Binding
    // again without thinking of this makes the shape approach its key faster, as the weight below
    // shows.
    channel.Bind(list);
    ASSERT_EQ(channel.MorphTransforms().size(), 2u);
    channel.Animate(0, 0.5f);  // 0 -> 40, then 40 -> 60
    EXPECT_FLOAT_EQ(mesh->weights[0], 60.0f);
    // Binding a single handle clears the list first, so it is the way to get back to one entry.
    channel.Bind(shape);
    EXPECT_EQ(channel.MorphTransforms().size(), 1u);
}

TEST(TransformBaseTest, WeightMultipliers) {
    // A handle may be made without a mesh. It then reports that no mesh exists but still keeps its
    // index and multipliers.
    MorphTransform shape("s", nullptr, 3);
    EXPECT_EQ(shape.GetWeightMultipliers(), (std::vector<float>{1, 1, 1}));
    EXPECT_FALSE(shape.MeshExists());
    // The form with one number changes the first multiplier alone, and the getter without an index
    // reads that same one. The third stays at 1.
    shape.SetWeightMultiplier(0.25f);
    EXPECT_FLOAT_EQ(shape.GetWeightMultiplier(), 0.25f);
    EXPECT_FLOAT_EQ(shape.GetWeightMultiplier(2), 1.0f);
    EXPECT_EQ(shape.GetIndex(), 3);
}

} // namespace
} // namespace qv
