/*
 * Checks with GoogleTest what the static AnimationUtilities functions answer, from animator state
 * names and frame arithmetic to mirroring and a height estimate. State names, lengths and
 * mirroring are table-driven: a struct per case is fed to one TEST_P body. The listen tests share
 * a fixture that puts an AnimationMetaDatabase into a scene and collects what CrashHelp reports,
 * because GetListenMeta takes just the dialogue record and finds the database through its global
 * instance. The other tests build their input in place.
 */
#include "animation/AnimationMetaDatabase.h"
#include "animation/AnimationUtilities.h"
#include "animation/MorphChannel.h"
#include "animation/RotationChannel.h"
#include "engine/Animator.h"
#include "engine/Avatar.h"
#include "engine/Quaternion.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "host/platform/CrashHelp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qv {
namespace {

using engine::Vector3;

MetaInfoItem Frames(int start, int end) {
    MetaInfoItem item;
    item.StartFrame = start;
    item.EndFrame = end;
    return item;
}

// A state name is built as type, stance, a dot, action, role suffix and mirror suffix; the Null
// role and an unmirrored call add nothing. Interaction, SittingTable, x, Reaction and mirror give
// InteractionSittingTable.x_reaction_mirror.
struct StateCase {
    AnimationType type;
    const char* action;
    const char* stance;
    InteractionAnimationType role;
    bool mirror;
    const char* expected;
};

class BuildStateInfoTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(BuildStateInfoTest, NamesTheAnimatorState) {
    const StateCase& c = GetParam();
    EXPECT_EQ(AnimationUtilities::BuildStateInfo(c.type, c.action, c.stance, c.role, c.mirror), c.expected);
}

// The last two rows fix the edges: without action and stance the dot remains, as in "Dialogue.",
// and the mirror suffix needs no role, as in CCAnimation.dance_mirror.
INSTANTIATE_TEST_SUITE_P(
    States, BuildStateInfoTest,
    ::testing::Values(
        StateCase{AnimationType::Interaction, "x", "SittingTable", InteractionAnimationType::Reaction, true,
                  "InteractionSittingTable.x_reaction_mirror"},
        StateCase{AnimationType::Idle, "x", "StandingNormal", InteractionAnimationType::Null, false, "IdleStandingNormal.x"},
        StateCase{AnimationType::Interaction, "hug", "StandingNormal", InteractionAnimationType::Actor, false,
                  "InteractionStandingNormal.hug_actor"},
        StateCase{AnimationType::Interaction, "hug", "StandingNormal", InteractionAnimationType::Target, true,
                  "InteractionStandingNormal.hug_target_mirror"},
        StateCase{AnimationType::Dialogue, "", "", InteractionAnimationType::Null, false, "Dialogue."},
        StateCase{AnimationType::CCAnimation, "dance", "", InteractionAnimationType::Null, true, "CCAnimation.dance_mirror"}));

struct LengthCase {
    int start, end, exit;
    float expected;
};

class AnimationLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(AnimationLengthTest, SecondsWithoutTheExitFrames) {
    const LengthCase& c = GetParam();
    const MetaInfoItem item = Frames(c.start, c.end);
    EXPECT_FLOAT_EQ(AnimationUtilities::CalculateAnimationLength(&item, c.exit), c.expected);
}

// The rows expecting 0 hold the lower bound: an empty range with 5 exit frames gives 0 and not -5
// / 30.
INSTANTIATE_TEST_SUITE_P(Frames, AnimationLengthTest,
                         ::testing::Values(LengthCase{10, 100, 15, 2.5f}, LengthCase{10, 100, 0, 3.0f},
                                           LengthCase{0, 45, 0, 1.5f}, LengthCase{0, 60, 60, 0.0f},
                                           LengthCase{20, 20, 0, 0.0f}, LengthCase{20, 20, 5, 0.0f}));

// A null record is a permitted argument for each of these and gives 0, except for the silence
// length, which gives 1 second.
TEST(AnimationUtilitiesTest, AbsentRecordsGiveNeutralValues) {
    EXPECT_EQ(AnimationUtilities::CalculateAnimationLength(nullptr, 3), 0.0f);
    EXPECT_EQ(AnimationUtilities::CalculatePreviewTime(nullptr), 0.0f);
    EXPECT_EQ(AnimationUtilities::CalculateSilenceAnimationLength(nullptr), 1.0f);
    EXPECT_EQ(AnimationUtilities::CalculateTransitionTime(nullptr, 2.0f), 0.0f);
    EXPECT_EQ(AnimationUtilities::CalculateExitTime(nullptr), 0.0f);
}

// Preview and exit times are fractions of the clip, 15 / 60 = 0.25 and 45 / 60 = 0.75, while
// silence and transition times are seconds, 45 / 30 = 1.5 and 6 / 30 = 0.2.
TEST(AnimationUtilitiesTest, FrameArithmetic) {
    MetaInfoItem item = Frames(0, 60);
    item.PreviewFrame = 15;
    item.ExitFrame = 45;
    item.SilenceFrames = 45;
    item.BlendInFrames = 6;
    EXPECT_FLOAT_EQ(AnimationUtilities::CalculatePreviewTime(&item), 0.25f);
    EXPECT_FLOAT_EQ(AnimationUtilities::CalculateExitTime(&item), 0.75f);
    EXPECT_FLOAT_EQ(AnimationUtilities::CalculateSilenceAnimationLength(&item), 1.5f);
    EXPECT_FLOAT_EQ(AnimationUtilities::CalculateTransitionTime(&item, 99.0f), 0.2f);
    EXPECT_FLOAT_EQ(AnimationUtilities::ConvertFramesToSeconds(45, FrameRate::FPS30), 1.5f);
    EXPECT_FLOAT_EQ(AnimationUtilities::ConvertFramesToSeconds(45, FrameRate::FPS60), 0.75f);

    MetaInfoItem still = Frames(12, 12);  // no frames: no position to divide out
    still.PreviewFrame = 12;
    EXPECT_EQ(AnimationUtilities::CalculatePreviewTime(&still), 0.0f);
    EXPECT_EQ(AnimationUtilities::CalculateExitTime(&still), 0.0f);
}

TEST(AnimationUtilitiesTest, StanceNamesRoundTrip) {
    const std::vector<std::pair<Stance, std::string>> members = {
        {Stance::Null, "Null"},
        {Stance::StandingNormal, "StandingNormal"},
        {Stance::StandingTable, "StandingTable"},
        {Stance::SittingNormal, "SittingNormal"},
        {Stance::SittingAcross, "SittingAcross"},
        {Stance::SittingTable, "SittingTable"},
        {Stance::SittingGround, "SittingGround"},
        {Stance::LyingNormal, "LyingNormal"},
        {Stance::SittingBed, "SittingBed"},
        {Stance::StandingLeaning, "StandingLeaning"},
        {Stance::UseStanding, "UseStanding"},
        {Stance::UseSitting, "UseSitting"},
    };
    // Makes a stance added to the mapping fail here until this table has it too, so the loop below
    // covers the whole mapping.
    EXPECT_EQ(AnimationUtilities::MappedStances().size(), members.size());
    for (const auto& [stance, name] : members) {
        EXPECT_EQ(AnimationUtilities::StanceEnumToString(stance), name);
        EXPECT_EQ(AnimationUtilities::StanceStringToEnum(name), stance);
    }
    // Names are matched whole and by case. Unknown text gives Null, the same value as the name
    // "Null", so the result alone can't tell the two apart.
    EXPECT_EQ(AnimationUtilities::StanceStringToEnum("standingnormal"), Stance::Null);
    EXPECT_EQ(AnimationUtilities::StanceStringToEnum(""), Stance::Null);
    EXPECT_EQ(AnimationUtilities::StanceStringToEnum("Standing"), Stance::Null);
    // A combination of flags without a name of its own gives an empty string, not the name of one
    // of its parts.
    EXPECT_EQ(AnimationUtilities::StanceEnumToString(Stance::StandingNormal | Stance::StandingTable), "");
}

// Stances are bit flags and the two Use groups are exact unions of them. SittingAcross belongs to
// the standing group despite its name, and LyingNormal to the sitting one, so a test for a group
// must not go by names.
TEST(AnimationUtilitiesTest, StanceGroups) {
    EXPECT_EQ(Stance::StandingNormal | Stance::StandingTable | Stance::SittingAcross | Stance::StandingLeaning,
              Stance::UseStanding);
    EXPECT_EQ(Stance::SittingNormal | Stance::SittingTable | Stance::SittingGround | Stance::LyingNormal |
                  Stance::SittingBed,
              Stance::UseSitting);
    EXPECT_EQ(Stance::UseSitting & Stance::SittingAcross, Stance::Null);
}

TEST(AnimationUtilitiesTest, StandardAnimationNames) {
    for (auto animation : {StandardAnimations::Idle, StandardAnimations::NoAnimation, StandardAnimations::EmptyState,
                           StandardAnimations::IntroCameraAnimation}) {
        EXPECT_EQ(AnimationUtilities::AnimationStringToEnum(AnimationUtilities::AnimationEnumToString(animation)), animation);
    }
    EXPECT_EQ(AnimationUtilities::AnimationEnumToString(StandardAnimations::EmptyState), "EmptyState");
    // A value without a name gives an empty string, while an unknown name, here one in the wrong
    // case, gives NoAnimation.
    EXPECT_EQ(AnimationUtilities::AnimationEnumToString(static_cast<StandardAnimations>(9)), "");
    EXPECT_EQ(AnimationUtilities::AnimationStringToEnum("idle"), StandardAnimations::NoAnimation);
    EXPECT_EQ(AnimationUtilities::ReversedMappedAnimations().at("IntroCameraAnimation"), 3);
}

// The order of the channels is fixed, one joint rotation followed by six morphs. They start
// without keys but with room reserved for at least 50, and the streamed flag reaches both kinds.
TEST(AnimationUtilitiesTest, LipsynchChannels) {
    for (bool streamed : {true, false}) {
        const AnimationChannelList channels = AnimationUtilities::CreateLipsynchChannels(streamed);
        const std::vector<std::string> names = {"Mid_Head_Jnt_03", "Corner_In",     "I",           "Lip_LowerUp",
                                                "Lip_LowerDown",   "Lip_UpperUp", "Lip_UpperDown"};
        // Ends the test on a size mismatch, since the loop indexes names by the channel's
        // position.
        ASSERT_EQ(channels.size(), names.size());
        for (std::size_t i = 0; i < channels.size(); ++i) {
            const auto& channel = channels[i];
            EXPECT_EQ(channel->GetChannelName(), names[i]);
            EXPECT_TRUE(channel->IsLipsyncChannel());
            EXPECT_FALSE(channel->CanChannelLoop());
            EXPECT_FALSE(channel->CanChannelMirror());
            EXPECT_EQ(channel->GetLength(), 0);
            if (i == 0) {
                auto jaw = std::dynamic_pointer_cast<RotationChannel>(channel);
                ASSERT_NE(jaw, nullptr);
                EXPECT_EQ(jaw->IsStreamed(), streamed);
                EXPECT_EQ(jaw->GetFramerate(), 30);
                EXPECT_GE(jaw->GetKeyframes().capacity(), 50u);
            } else {
                auto morph = std::dynamic_pointer_cast<MorphChannel>(channel);
                ASSERT_NE(morph, nullptr) << names[i];
                EXPECT_EQ(morph->IsStreamed(), streamed);
                EXPECT_EQ(morph->GetFramerate(), 30);
                EXPECT_GE(morph->GetKeyframes().capacity(), 50u);
            }
        }
    }
}

// Two rotation channels share a name, one at index 0 and one at the end, and both get ten keys of
// z = -3. That tells a fade of the first match from a fade of all matches.
TEST(AnimationUtilitiesTest, SmoothAnimationChannelFadesInTheFirstMatchOnly) {
    AnimationChannelList channels = AnimationUtilities::CreateLipsynchChannels(false);
    auto second = std::make_shared<RotationChannel>("Mid_Head_Jnt_03", nullptr, false, false, false, true, 30);
    channels.push_back(second);
    for (const auto& channel : channels) {
        if (auto rotation = std::dynamic_pointer_cast<RotationChannel>(channel)) {
            for (int i = 0; i < 10; ++i) rotation->AddKeyframe({0, 0, -3});
        }
    }
    AnimationUtilities::SmoothAnimationChannel(channels, "Mid_Head_Jnt_03", 0.2f);
    const auto& jaw = std::dynamic_pointer_cast<RotationChannel>(channels[0])->GetKeyframes();
    // 0.2 seconds at 30 frames per second is 6 keys, and key i is scaled by i / 6: 0, -0.5, -1,
    // -1.5, -2, -2.5, then -3 from key 6 on.
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(jaw[static_cast<std::size_t>(i)].z, i < 6 ? -3.0f * i / 6 : -3.0f, 1e-5f) << i;
    EXPECT_FLOAT_EQ(second->GetKeyframes()[0].z, -3.0f);

    // The name differs only in case. Had it matched, a second fade would have scaled key 1 again,
    // from -0.5 to about -0.083.
    AnimationUtilities::SmoothAnimationChannel(channels, "mid_head_jnt_03", 0.2f);  // no match
    EXPECT_FLOAT_EQ(jaw[1].z, -0.5f);
}

// The target is taken into the actor's local space and mirrors when its x there is strictly below
// the threshold of -0.4: exactly -0.4 does not, -0.41 does.
struct MirrorCase {
    Vector3 actorPosition;
    float actorYaw;
    Vector3 actorScale;
    Vector3 target;
    bool expected;
};

class MirrorAnimationTest : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(MirrorAnimationTest, TargetFarEnoughToTheLeftMirrors) {
    const MirrorCase& c = GetParam();
    engine::Scene scene;
    engine::Transform& actor = scene.CreateObject("actor")->GetTransform();
    actor.SetPosition(c.actorPosition);
    actor.SetRotation(engine::Quaternion::Euler(0, c.actorYaw, 0));
    actor.SetLocalScale(c.actorScale);
    EXPECT_EQ(AnimationUtilities::MirrorAnimation(&actor, &c.target, -0.4f), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, MirrorAnimationTest,
    ::testing::Values(MirrorCase{{0, 0, 0}, 0, {1, 1, 1}, {-0.4f, 0, 0}, false},
                      MirrorCase{{0, 0, 0}, 0, {1, 1, 1}, {-0.41f, 0, 0}, true},
                      MirrorCase{{0, 0, 0}, 0, {1, 1, 1}, {3, 0, 5}, false},
                      MirrorCase{{0, 0, 0}, 0, {1, 1, 1}, {-0.2f, 0, 5}, false},
                      MirrorCase{{5, 0, 5}, 90, {1, 1, 1}, {5, 0, 6}, true},    // facing +x, left is +z
                      MirrorCase{{5, 0, 5}, 90, {1, 1, 1}, {5, 0, 4}, false},
                      MirrorCase{{0, 0, 0}, 0, {2, 2, 2}, {-0.6f, 0, 0}, false}, // 0.3 local units
                      MirrorCase{{0, 0, 0}, 0, {2, 2, 2}, {-1.0f, 0, 0}, true}));

// The point lies far enough to the left to mirror, so the false results come from the null
// arguments.
TEST(AnimationUtilitiesTest, MirrorAnimationNeedsBothActors) {
    engine::Scene scene;
    engine::Transform& actor = scene.CreateObject("actor")->GetTransform();
    const Vector3 left(-5, 0, 0);
    EXPECT_FALSE(AnimationUtilities::MirrorAnimation(nullptr, &left, -0.4f));
    EXPECT_FALSE(AnimationUtilities::MirrorAnimation(&actor, nullptr, -0.4f));
}

class ListenMetaTest : public ::testing::Test {
protected:
    // Gives out the listen records under listenDatabase and an empty list for other names, so a
    // result can only come from what the test loaded.
    struct Source : IAnimationMetaDataSource {
        std::vector<MetaInfoItem> listen;
        std::vector<MetaInfoItem> ReadList(std::string_view name) const override {
            return name == "listenDatabase" ? listen : std::vector<MetaInfoItem>{};
        }
    };

    void SetUp() override {
        CrashHelp::SetLogCallback([this](const std::string& cls, const std::string& text, const std::exception*) {
            reports.emplace_back(cls, text);
        });
    }
    // The callback holds this, so it has to go before the fixture does; a later report would
    // otherwise write to a destroyed list.
    void TearDown() override { CrashHelp::SetLogCallback(nullptr); }

    // Adding the component makes the database reachable through its global instance. The source is
    // filled first, so the records are there whenever the component reads them.
    void Load(std::vector<MetaInfoItem> listen) {
        auto source = std::make_shared<Source>();
        source->listen = std::move(listen);
        scene.CreateObject("db")->AddComponent<AnimationMetaDatabase>(source);
    }

    static MetaInfoItem Listen(std::string id, std::string attitude, std::string stance = "StandingNormal") {
        MetaInfoItem item;
        item.ID = std::move(id);
        item.Attitude = std::move(attitude);
        item.Stance = std::move(stance);
        return item;
    }

    engine::Scene scene;
    std::vector<std::pair<std::string, std::string>> reports;
};

// Two records are happy and the earlier one in list order wins: nod, not smile.
TEST_F(ListenMetaTest, FirstListenRecordOfTheSameAttitude) {
    Load({Listen("nonespecific", ""), Listen("nod", "happy"), Listen("smile", "happy")});
    const MetaInfoItem dialogue = Listen("laugh", "happy");
    const MetaInfoItem* found = AnimationUtilities::GetListenMeta(&dialogue);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ID, "nod");

    const MetaInfoItem noAttitude = Listen("talk", "");
    EXPECT_EQ(AnimationUtilities::GetListenMeta(&noAttitude)->ID, "nonespecific");
    EXPECT_TRUE(reports.empty());
}

// No record is angry, so the search falls back to the ID nonespecific with the stance
// StandingNormal. The sitting record comes first and has that ID but is passed over, and the
// attitude of the one found does not count.
TEST_F(ListenMetaTest, OtherAttitudesFallBackToTheNeutralStandingRecord) {
    Load({Listen("nonespecific", "calm", "SittingNormal"), Listen("nonespecific", "calm"), Listen("nod", "happy")});
    const MetaInfoItem dialogue = Listen("shout", "angry");
    const MetaInfoItem* found = AnimationUtilities::GetListenMeta(&dialogue);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ID, "nonespecific");
    EXPECT_EQ(found->Stance, "StandingNormal");
}

// With neither a matching attitude nor a nonespecific record the result is null, and one report
// names the ID of the dialogue record.
TEST_F(ListenMetaTest, NoFallbackIsReported) {
    Load({Listen("nod", "happy")});
    const MetaInfoItem dialogue = Listen("shout", "angry");
    EXPECT_EQ(AnimationUtilities::GetListenMeta(&dialogue), nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "AnimationUtilities, GetListenMeta");
    EXPECT_EQ(reports[0].second, "Listen meta for: shout not found.");
}

// The order matters: the first call runs before Load, without a database, and the second has a
// database but no dialogue record. Each gives null and one report under the same class name.
TEST_F(ListenMetaTest, AbsentDialogueRecordOrDatabaseIsReported) {
    EXPECT_EQ(AnimationMetaDatabase::Instance(), nullptr);
    const MetaInfoItem dialogue = Listen("shout", "angry");
    EXPECT_EQ(AnimationUtilities::GetListenMeta(&dialogue), nullptr);
    Load({Listen("nonespecific", "")});
    EXPECT_EQ(AnimationUtilities::GetListenMeta(nullptr), nullptr);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first, "DialogAnimationMetaDatabase");
    EXPECT_EQ(reports[1].first, "DialogAnimationMetaDatabase");
}

// World heights are 2 + 1 + 0.7 = 3.7 for the head and 2 + 1 - 0.95 = 2.05 for the toes, which
// makes 1.65. The sideways offsets tell height from straight distance, which would be about 1.656.
TEST(AnimationUtilitiesTest, HeightEstimateIsHeadAboveLeftToes) {
    engine::Scene scene;
    engine::Object* root = scene.CreateObject("actor");
    engine::Object* hips = scene.CreateObject("hips", &root->GetTransform());
    engine::Object* head = scene.CreateObject("head", &hips->GetTransform());
    engine::Object* toes = scene.CreateObject("toes", &hips->GetTransform());
    root->GetTransform().SetPosition({0, 2, 0});
    hips->GetTransform().SetLocalPosition({0, 1, 0});
    head->GetTransform().SetLocalPosition({0, 0.7f, 0.1f});
    toes->GetTransform().SetLocalPosition({0.1f, -0.95f, 0.2f});

    engine::HumanDescription description;
    description.human = {{"Hips", "hips"}, {"Head", "head"}, {"LeftToes", "toes"}};
    auto* animator = root->AddComponent<engine::Animator>();
    EXPECT_FLOAT_EQ(AnimationUtilities::GetHeightEstimate(animator), 0.0f);  // no avatar yet
    animator->SetAvatar(engine::Avatar::BuildHumanAvatar("actor", description));
    EXPECT_NEAR(AnimationUtilities::GetHeightEstimate(animator), 1.65f, 1e-5f);
    EXPECT_FLOAT_EQ(AnimationUtilities::GetHeightEstimate(nullptr), 0.0f);
}

} // namespace
} // namespace qv
