/*
 * Feeds phonemes through a PhonemeBuffer into a VoiceRecordingAnimation and checks the keys
 * written to a fake clip and the play and stop calls made on a fake face. A changed buffer goes to
 * UpdateAnimation, which extends the live channels; the finished buffer goes to FinalizeAnimation,
 * which hands separate channels and the phonemes to a callback. The Live fixture wires this up, so
 * a test only adds phonemes, finalizes or destroys.
 */
#include "speech/VoiceRecordingAnimation.h"

#include "animation/RotationChannel.h"
#include "engine/Scene.h"
#include "host/files/NormalFileHandle.h"
#include "speech/PhonemeBuffer.h"
#include "speech/tests/FakeFacialAnimation.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using testing::FakeFacialAnimation;
using testing::FakeFacialClip;

// Order counts: the lists are compared element by element, and the channel at index 0 is the one
// expected to be a RotationChannel.
const std::vector<std::string> kChannelNames = {"Mid_Head_Jnt_03", "Corner_In",   "I",           "Lip_LowerUp",
                                                "Lip_LowerDown",   "Lip_UpperUp", "Lip_UpperDown"};

std::vector<std::string> Names(const AnimationChannelList& channels) {
    std::vector<std::string> names;
    for (const auto& c : channels) names.push_back(c->GetChannelName());
    return names;
}

// A line of alternating open and closed mouth shapes, 0.125 s each (exact in binary): each one
// fills a live buffer.
std::vector<PhonemeContainer> Speech(float seconds) {
    // The loop tests each start time, so the last shape may end after the requested length: 0.2 s
    // gives starts at 0 and 0.125, two phonemes ending at 0.25 s.
    std::vector<PhonemeContainer> phonemes;
    const char* shapes[] = {"aa", "m", "ii", "b", "uu", "p"};
    for (int i = 0; static_cast<float>(i) * 0.125f < seconds; ++i) {
        phonemes.push_back({0.125f * static_cast<float>(i), 0.125f * static_cast<float>(i + 1), std::string(shapes[i % 6])});
    }
    return phonemes;
}

// Member order matters. Clip, face and path must exist before the animation that takes them, and
// the buffer comes last so that it goes first, before the animation its handlers call. The
// handlers capture this, so an instance must not be copied or moved.
struct Live {
    engine::Scene scene;
    // A raw pointer to a component that belongs to the scene; the scene is declared first and so
    // outlives the animation using it.
    FakeFacialAnimation* face = scene.CreateObject("actor")->AddComponent<FakeFacialAnimation>();
    std::shared_ptr<FakeFacialClip> clip = std::make_shared<FakeFacialClip>();
    FileHandlePtr phonemesPath = std::make_shared<NormalFileHandle>("/tmp/line.phonemes");
    int finished = 0;
    AnimationChannelList finalChannels;
    std::vector<PhonemeContainer> finalPhonemes;
    VoiceRecordingAnimation animation{clip, face, phonemesPath,
                                      [this](const AnimationChannelList& channels, const std::vector<PhonemeContainer>& phonemes,
                                             const FileHandlePtr& path) {
                                          ++finished;
                                          // Copied because the arguments are references; the
                                          // copied list shares its channel objects.
                                          finalChannels = channels;
                                          finalPhonemes = phonemes;
                                          EXPECT_EQ(path, phonemesPath);
                                      }};
    PhonemeBuffer buffer{0.1f, 4};

    Live() {
        buffer.SubscribeBuffersChanged([this](const InternalBuffer& front) { animation.UpdateAnimation(front); });
        buffer.SubscribeOnFinished([this](const InternalBuffer& complete) { animation.FinalizeAnimation(complete); });
    }
};

TEST(VoiceRecordingAnimationTest, TheStreamedClipCarriesTheSevenLiveChannels) {
    Live live;
    EXPECT_EQ(Names(live.clip->channels), kChannelNames);
    // Channels compare by pointer, so the clip must hold the very objects the animation writes to;
    // equal copies would never show the new keys.
    EXPECT_EQ(live.clip->channels, live.animation.StreamedLipsyncChannels());
    for (const auto& channel : live.clip->channels) {
        EXPECT_TRUE(channel->IsLipsyncChannel());
        EXPECT_FALSE(channel->CanChannelLoop());
        EXPECT_FALSE(channel->CanChannelMirror());
        EXPECT_EQ(channel->GetLength(), 0);
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<RotationChannel>(live.clip->channels[0]));
    EXPECT_EQ(live.animation.GetFacialAnimationClip(), live.clip);
    EXPECT_FALSE(live.animation.HasBegunAnimating());
}

TEST(VoiceRecordingAnimationTest, EachFilledBufferExtendsTheLiveLipsInTimeOrder) {
    Live live;
    std::vector<int> lengths;
    for (const auto& p : Speech(1.5f)) {
        // A length is noted only when a phoneme changed it, so the list has one entry per
        // extension. Channel 0 stands for the others, which are compared with it at the end.
        const int before = live.clip->channels[0]->GetLength();
        live.buffer.AddPhoneme(p);
        if (live.clip->channels[0]->GetLength() != before) lengths.push_back(live.clip->channels[0]->GetLength());
    }
    // 1.5 s at 0.125 s each makes 12 phonemes.
    ASSERT_EQ(lengths.size(), 12u) << "one extension per filled buffer";
    for (std::size_t i = 1; i < lengths.size(); ++i) {
        // 0.125 s at 30 keys a second is 3.75 keys; the limits of 2 and 5 allow one key either
        // side of the usual 3 or 4.
        EXPECT_GE(lengths[i] - lengths[i - 1], 2) << i;
        EXPECT_LE(lengths[i] - lengths[i - 1], 5) << i;
    }
    // Keys only from where the front buffer begins: the 0.3 s of silence before it add none.
    EXPECT_LE(lengths.front(), 5);
    // About 30 keys a second; each window samples on its own grid, so a buffer gets 3 or 4.
    EXPECT_NEAR(lengths.back(), 45, 8);
    for (const auto& channel : live.clip->channels) EXPECT_EQ(channel->GetLength(), lengths.back());

    ASSERT_EQ(live.face->played.size(), 1u) << "started once, on the first buffer";
    EXPECT_EQ(live.face->played[0].clip, live.clip);
    EXPECT_TRUE(live.face->played[0].transition);
    EXPECT_EQ(live.face->played[0].transitionMS, 500);
    EXPECT_EQ(live.face->played[0].playTimeMS, 0);
    EXPECT_TRUE(live.animation.HasBegunAnimating());
}

TEST(VoiceRecordingAnimationTest, TheFinalLipSyncCoversTheWholeRecordingOnNewChannels) {
    Live live;
    for (const auto& p : Speech(1.25f)) live.buffer.AddPhoneme(p);
    // Read before Finalize, so the later comparison shows that finalizing added no live keys.
    const int liveKeys = live.clip->channels[0]->GetLength();
    live.buffer.Finalize(true, 0.35f);
    ASSERT_EQ(live.finished, 1);
    EXPECT_EQ(Names(live.finalChannels), kChannelNames);
    for (std::size_t i = 0; i < live.finalChannels.size(); ++i) {
        EXPECT_NE(live.finalChannels[i], live.clip->channels[i]) << "the streamed clip keeps its live keys";
        // 1.25 s of speech plus 0.35 s of padding is 1.6 s, or 48 keys at 30 a second.
        EXPECT_NEAR(live.finalChannels[i]->GetLength(), 30 * 1.6, 2) << live.finalChannels[i]->GetChannelName();
    }
    EXPECT_EQ(live.clip->channels[0]->GetLength(), liveKeys);
    EXPECT_EQ(live.clip->channels.size(), 7u);
    // 1.25 / 0.125 gives the 10 spoken phonemes; the 0.35 s of padding arrives as 4 more.
    ASSERT_EQ(live.finalPhonemes.size(), 10u + 4u) << "the spoken phonemes and the padding";
    EXPECT_EQ(live.finalPhonemes.back().Phoneme, "sil");
}

TEST(VoiceRecordingAnimationTest, AGoneActorIsNotAnimated) {
    Live live;
    FakeFacialAnimation* face = live.face;
    live.scene.Destroy(face);
    live.scene.EndFrame();  // destroyed; its memory stays until the next frame ends
    for (const auto& p : Speech(0.5f)) live.buffer.AddPhoneme(p);
    // Reading through this pointer is valid only because no second frame has ended since the
    // destruction.
    EXPECT_TRUE(face->played.empty());
    EXPECT_GT(live.clip->channels[0]->GetLength(), 0) << "the clip still gets its keys";
    // Destroy must also cope with an actor that is already gone.
    live.animation.Destroy();
    EXPECT_FALSE(live.animation.HasBegunAnimating());
}

TEST(VoiceRecordingAnimationTest, DestroyStopsTheStreamedClip) {
    Live live;
    // Two phonemes are enough: the first filled buffer starts the clip, so Destroy has something
    // to stop.
    for (const auto& p : Speech(0.2f)) live.buffer.AddPhoneme(p);
    live.animation.Destroy();
    ASSERT_EQ(live.face->stopped.size(), 1u);
    EXPECT_EQ(live.face->stopped[0], live.clip);
    EXPECT_FALSE(live.animation.HasBegunAnimating());
}

} // namespace
} // namespace qv
