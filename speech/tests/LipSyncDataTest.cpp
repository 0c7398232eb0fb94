/*
 * Feeds short phoneme lists to LipSyncData and checks the keys that land on the channels of a
 * LipSyncFace. Channels are bound first, because a conversion writes to those bound at that
 * moment; StreamedTextToSpeech then builds tracks from the phonemes and adds about 30 keys per
 * second to the bound channels. Further tests cover the stream offset, symbol aliases, channel
 * weights, smoothing and the map that turns track values into four outputs.
 */
#include "LipSyncTestSupport.h"

#include "engine/Log.h"
#include "speech/LipSyncData.h"
#include "speech/Track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qv {
namespace {

using testing::HelloWorld;
using testing::LipSyncFace;
using testing::MouthChannels;
using testing::Phone;

// An empty list ends the conversion before the tracks and the map are built, so both stay empty as
// on a new model.
TEST(LipSyncDataTest, EmptyListAppendsNothing) {
    LipSyncData model;
    LipSyncFace face;
    face.BindTo(model);
    model.StreamedTextToSpeech({}, 0.0f);
    for (const auto& channel : face.channels) EXPECT_EQ(channel->GetLength(), 0);
    EXPECT_TRUE(model.Tracks().empty());
    EXPECT_TRUE(model.ParMap().empty());
}

// The end of the second phoneme in seconds, which must lie beyond the 0.3 s where it starts, and
// the keys expected on each channel.
struct CountCase {
    float end;
    int keys;
};

class KeyCountTest : public ::testing::TestWithParam<CountCase> {};

// Sample times are summed in floating point, so whole multiples of the step can fall on either
// side of the end. At 0.5 s the 16th time comes to just over 500 ms and is left out, giving 15
// keys; at 1 s the 31st still counts. An end of 0.31 s covers times 0 to about 300 ms, which makes
// 10.
TEST_P(KeyCountTest, OneKeyPerAccumulatedSampleOnEveryChannel) {
    LipSyncData model;
    LipSyncFace face;
    face.BindTo(model);
    model.StreamedTextToSpeech({Phone(0.0f, 0.3f, "a"), Phone(0.3f, GetParam().end, "m")}, 0.0f);
    for (const auto& channel : face.channels) EXPECT_EQ(channel->GetLength(), GetParam().keys) << channel->GetChannelName();
}

INSTANTIATE_TEST_SUITE_P(Ends, KeyCountTest,
                         ::testing::Values(CountCase{1.0f, 31}, CountCase{2.0f, 60}, CountCase{3.0f, 91},
                                           CountCase{0.5f, 15}, CountCase{0.31f, 10}));

// A phoneme list claiming to end at 1e30 s (or at NaN) would make keys for ever: the keys end at
// the audio's length, or at the longest line allowed, and the cut is reported.
TEST(LipSyncDataTest, ALineThatClaimsToEndFarTooLateIsCutAndSaysSo) {
    struct Case {
        const char* name;
        float lastEnd;
        float maxSeconds;
        bool complete;
        int keys;
    };
    // An end equal to the audio's length still counts as complete; only an end beyond it, or NaN,
    // is a cut.
    const Case cases[] = {
        {"ends within the audio", 1.0f, 5.0f, true, 31},
        {"ends at 1e30 s, audio of 2 s", 1e30f, 2.0f, false, 60},
        {"ends at infinity, audio of 2 s", INFINITY, 2.0f, false, 60},
        {"ends at NaN", NAN, 2.0f, false, 0},
        {"ends at 1e30 s, audio length unknown", 1e30f, LipSyncData::MaxLengthSeconds, false,
         static_cast<int>(LipSyncData::MaxLengthSeconds * 30.0f)},
        {"a NaN audio length counts as unknown", 1.0f, NAN, true, 31},
        {"ends with the audio", 2.0f, 2.0f, true, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LipSyncData model;
        LipSyncFace face;
        face.BindTo(model);
        engine::LogCapture log;
        EXPECT_EQ(model.StreamedTextToSpeech({Phone(0.0f, 0.3f, "a"), Phone(0.3f, c.lastEnd, "m")}, 0.0f, c.maxSeconds),
                  c.complete);
        // The message and the false result must go together: a complete line logs no cut. The
        // capture is new for each case, so an earlier case's message cannot satisfy this.
        EXPECT_EQ(log.Contains("Lip sync cut"), !c.complete);
        // Two keys of slack absorb the rounding that builds up in the summed sample times, which
        // matters most for the longest line.
        for (const auto& channel : face.channels) EXPECT_NEAR(channel->GetLength(), c.keys, 2) << channel->GetChannelName();
    }
}

TEST(LipSyncDataTest, FirstKeysAreTheBiasRowTimesTheWeights) {
    LipSyncData model;
    LipSyncFace face;
    face.BindTo(model, {{"I", 0.75f}, {"Lip_LowerUp", 0.5f}, {"Lip_UpperDown", 2.0f}, {"Mid_Head_Jnt_03", 3.0f}});
    model.StreamedTextToSpeech(HelloWorld(), 0.0f);
    EXPECT_TRUE(engine::Vector3::ExactlyEquals(face.Jaw().GetKeyframes().at(0), engine::Vector3::Zero()));
    EXPECT_EQ(face.Keys("Corner_In").at(0), 0.0f);
    EXPECT_NEAR(face.Keys("I").at(0), -216.58f * 0.75f, 1e-3f);
    EXPECT_NEAR(face.Keys("Lip_LowerUp").at(0), 185.0f * 0.5f, 1e-3f);
    EXPECT_EQ(face.Keys("Lip_LowerDown").at(0), 0.0f);
    EXPECT_NEAR(face.Keys("Lip_UpperDown").at(0), 165.04f * 2.0f, 1e-3f);
    EXPECT_EQ(face.Keys("Lip_UpperUp").at(0), 0.0f);
}

// One signed output drives two channels: the first of a pair takes the positive part, the second
// the negative part with its sign kept. At each key at least one of the two is exactly 0, so a
// pair never pulls both ways.
TEST(LipSyncDataTest, SignedOutputsSplitOntoTheirChannelPairs) {
    LipSyncData model;
    LipSyncFace face;
    face.BindTo(model);
    model.StreamedTextToSpeech(HelloWorld(), 0.0f);
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"Corner_In", "I"}, {"Lip_LowerUp", "Lip_LowerDown"}, {"Lip_UpperDown", "Lip_UpperUp"}};
    for (const auto& [positive, negative] : pairs) {
        const auto& up = face.Keys(positive);
        const auto& down = face.Keys(negative);
        ASSERT_EQ(up.size(), down.size());
        for (std::size_t i = 0; i < up.size(); ++i) {
            EXPECT_GE(up[i], 0.0f) << positive << " " << i;
            EXPECT_LE(down[i], 0.0f) << negative << " " << i;
            EXPECT_TRUE(up[i] == 0.0f || down[i] == 0.0f) << i;
        }
    }
    // The bounds below would also hold for a jaw that stays at zero, so at least one key must go
    // negative.
    bool moved = false;
    for (const engine::Vector3& key : face.Jaw().GetKeyframes()) {
        EXPECT_EQ(key.x, 0.0f);
        EXPECT_EQ(key.y, 0.0f);
        EXPECT_GE(key.z, -5.0f);
        EXPECT_LE(key.z, 2.5f);
        moved = moved || key.z < 0.0f;
    }
    EXPECT_TRUE(moved);
}

// Nothing may carry over between conversions, neither within one model nor between two. Binding
// the second face also has to replace the first: were the first still bound, it would receive the
// second conversion's keys and no longer equal the third.
TEST(LipSyncDataTest, ConversionsAreIndependent) {
    LipSyncData model;
    LipSyncFace first, second, third;
    first.BindTo(model);
    model.StreamedTextToSpeech(HelloWorld(), 0.0f);
    second.BindTo(model);
    model.StreamedTextToSpeech(HelloWorld(), 0.0f);
    LipSyncData other;
    third.BindTo(other);
    other.StreamedTextToSpeech(HelloWorld(), 0.0f);
    for (const std::string& name : MouthChannels()) {
        EXPECT_EQ(first.Keys(name), second.Keys(name)) << name;
        EXPECT_EQ(first.Keys(name), third.Keys(name)) << name;
    }
    const auto& a = first.Jaw().GetKeyframes();
    const auto& b = second.Jaw().GetKeyframes();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(engine::Vector3::ExactlyEquals(a[i], b[i])) << i;
}

// Samples before the offset still run through the filters and only their keys are left out. The
// kept keys therefore equal the end of the full conversion exactly; starting the filters at the
// offset would give other values. With an offset of 0.5 s, 15 of 36 keys go; 1.2 s lies past the
// last sample, so none remain.
TEST(LipSyncDataTest, StreamOffsetDropsEarlyKeysButNotTheirFiltering) {
    LipSyncData model;
    LipSyncFace full, streamed, late;
    full.BindTo(model);
    model.StreamedTextToSpeech(HelloWorld(), 0.0f);
    streamed.BindTo(model);
    model.StreamedTextToSpeech(HelloWorld(), 0.5f);
    late.BindTo(model);
    model.StreamedTextToSpeech(HelloWorld(), 1.2f);

    for (const auto& channel : late.channels) EXPECT_EQ(channel->GetLength(), 0);
    const std::size_t total = full.Keys("I").size();
    const std::size_t kept = streamed.Keys("I").size();
    ASSERT_EQ(total, 36u);
    EXPECT_EQ(kept, 21u);  // the 16th sample time accumulates to 500.00006, the first one kept
    for (const std::string& name : MouthChannels()) {
        const auto& all = full.Keys(name);
        const std::vector<float> tail(all.end() - static_cast<std::ptrdiff_t>(kept), all.end());
        EXPECT_EQ(streamed.Keys(name), tail) << name;
    }
    EXPECT_FLOAT_EQ(streamed.Jaw().GetKeyframes()[0].z, full.Jaw().GetKeyframes()[total - kept].z);
}

// 0.0666 s is 66.6 ms and becomes 66, where rounding would give 67. The first segment's length and
// the second's start are cut alike, so the segments still meet without a gap.
TEST(LipSyncDataTest, PhonemeTimesAreTruncatedToMilliseconds) {
    LipSyncData model;
    LipSyncFace face;
    face.BindTo(model);
    model.StreamedTextToSpeech({Phone(0.0f, 0.0666f, "sil"), Phone(0.0666f, 0.3f, "a")}, 0.0f);
    const Track& jawTrack = model.Tracks().at(0);
    ASSERT_EQ(jawTrack.seg.size(), 2u);
    EXPECT_EQ(jawTrack.seg[0].id, ".");
    EXPECT_EQ(jawTrack.seg[0].dur, 66);
    EXPECT_EQ(jawTrack.seg[1].id, "ae");
    EXPECT_EQ(jawTrack.seg[1].t0, 66);
}

// Aliases apply once and are not chained: "u" becomes "uh" and stays so, although an incoming "uh"
// becomes "ah". Case matters too, as "SIL" matches nothing while "sil" is known.
TEST(LipSyncDataTest, SymbolsAreAliasedBeforeTheTracks) {
    struct Case {
        const char* symbol;
        const char* phone;  // nullptr: no track defines it
    };
    for (const Case& c : {Case{"zh", "jh"}, Case{"uh", "ah"}, Case{"u", "uh"}, Case{"sh", "sh"}, Case{"fr", "fr"},
                          Case{"aa0", nullptr}, Case{"SIL", nullptr}}) {
        LipSyncData model;
        model.StreamedTextToSpeech({Phone(0.0f, 0.2f, c.symbol)}, 0.0f);
        std::size_t segments = 0;
        for (const Track& track : model.Tracks()) {
            for (const auto& segment : track.seg) {
                ++segments;
                EXPECT_EQ(segment.id, c.phone) << c.symbol;
            }
        }
        // Without segments the loop above checks nothing, so the count is what proves that a
        // symbol is undefined, or that a defined one reached a track.
        EXPECT_EQ(segments > 0, c.phone != nullptr) << c.symbol;
    }
}

TEST(LipSyncDataTest, AbsentSymbolBehavesLikeAnUnknownOne) {
    // Builds a new model and face per call, so the symbol is the only difference between the two
    // results.
    auto withSymbol = [](std::optional<std::string> symbol) {
        LipSyncData model;
        LipSyncFace face;
        face.BindTo(model);
        model.StreamedTextToSpeech({Phone(0.0f, 0.2f, "a"), Phone(0.2f, 0.3f, std::move(symbol)), Phone(0.3f, 0.6f, "m")},
                                   0.0f);
        return face.Keys("Lip_LowerUp");
    };
    EXPECT_EQ(withSymbol(std::nullopt), withSymbol("zzz"));
}

// Binding a channel of the wrong kind clears the slot instead of keeping the earlier channel, so
// neither the new channel nor the face's own gets keys. The other slots still fill with all 36.
TEST(LipSyncDataTest, ChannelsOfTheWrongKindAreNotBound) {
    LipSyncData model;
    LipSyncFace face;
    face.BindTo(model);
    auto morphAsJaw = std::make_shared<MorphChannel>("Mid_Head_Jnt_03", nullptr, false, false, false, true, 30);
    auto rotationAsI = std::make_shared<RotationChannel>("I", nullptr, false, false, false, true, 30);
    model.SetLipSyncChannel("Mid_Head_Jnt_03", morphAsJaw, 1.0f);  // empties the jaw slot
    model.SetLipSyncChannel("I", rotationAsI, 1.0f);
    // Names must match in full and in case: "i" is not "I", and "Lip_Upper" is only the beginning
    // of two real names.
    model.SetLipSyncChannel("i", face.channels[2], 1.0f);  // unknown names change nothing
    model.SetLipSyncChannel("Lip_Upper", face.channels[2], 1.0f);
    model.StreamedTextToSpeech(HelloWorld(), 0.0f);

    EXPECT_EQ(morphAsJaw->GetLength(), 0);
    EXPECT_EQ(rotationAsI->GetLength(), 0);
    EXPECT_EQ(face.Jaw().GetLength(), 0);
    EXPECT_EQ(face.Morph("I").GetLength(), 0);
    EXPECT_EQ(face.Morph("Corner_In").GetLength(), 36);
    EXPECT_EQ(face.Morph("Lip_UpperUp").GetLength(), 36);
}

TEST(LipSyncDataTest, WeightsScaleTheirChannels) {
    LipSyncData unit, weighted;
    LipSyncFace a, b;
    a.BindTo(unit);
    b.BindTo(weighted, {{"Lip_LowerUp", 0.75f}, {"Mid_Head_Jnt_03", 0.5f}});
    unit.StreamedTextToSpeech(HelloWorld(), 0.0f);
    weighted.StreamedTextToSpeech(HelloWorld(), 0.0f);
    for (std::size_t i = 0; i < a.Keys("Lip_LowerUp").size(); ++i) {
        EXPECT_FLOAT_EQ(b.Keys("Lip_LowerUp")[i], a.Keys("Lip_LowerUp")[i] * 0.75f) << i;
        EXPECT_FLOAT_EQ(b.Jaw().GetKeyframes()[i].z, a.Jaw().GetKeyframes()[i].z * 0.5f) << i;
    }
    EXPECT_EQ(b.Keys("I"), a.Keys("I"));
}

// Smoothing works on keys already written, so it has to follow the conversion. It must equal one
// Smooth() call on each mouth channel, while the jaw keys stay exactly as converted.
TEST(LipSyncDataTest, SmoothForVoiceRecordingSmoothsTheMouthOnly) {
    LipSyncData model, reference;
    LipSyncFace smoothed, expected;
    smoothed.BindTo(model);
    expected.BindTo(reference);
    model.StreamedTextToSpeech(HelloWorld(), 0.0f);
    reference.StreamedTextToSpeech(HelloWorld(), 0.0f);
    model.SmoothForVoiceRecording();
    for (const std::string& name : MouthChannels()) {
        expected.Morph(name).Smooth();
        EXPECT_EQ(smoothed.Keys(name), expected.Keys(name)) << name;
    }
    const auto& jaw = smoothed.Jaw().GetKeyframes();
    const auto& raw = expected.Jaw().GetKeyframes();
    for (std::size_t i = 0; i < jaw.size(); ++i) EXPECT_TRUE(engine::Vector3::ExactlyEquals(jaw[i], raw[i]));
}

// The map has a row per track value plus the bias row, so 9 values fit its 10 rows and 8 do not.
// Both a missing map and a wrong size give an empty result, but only the wrong size is logged.
TEST(LipSyncDataTest, MapFrameNeedsOneRowMoreThanValues) {
    LipSyncData model;
    engine::LogCapture log;
    EXPECT_TRUE(model.MapFrame(std::vector<float>(9, 0.0f)).empty());  // no map before a conversion
    EXPECT_FALSE(log.Contains("Frame size and parmap mismatch"));

    model.StreamedTextToSpeech({Phone(0.0f, 0.1f, "a")}, 0.0f);
    EXPECT_EQ(model.MapFrame(std::vector<float>(9, 0.0f)), (std::vector<float>{-1.8901f, -2.1658f, 1.85f, 1.6504f}));
    EXPECT_TRUE(model.MapFrame(std::vector<float>(8, 0.0f)).empty());
    EXPECT_TRUE(log.Contains("Frame size and parmap mismatch"));

    // One unit on track 3 adds its row to the bias.
    std::vector<float> x(9, 0.0f);
    // Output 1 becomes -2.1658 + 4.5524 = 2.3866, which changes its sign, and output 2 becomes
    // 1.85 + 0.30064 = 2.15064.
    x[3] = 1.0f;
    const std::vector<float> out = model.MapFrame(x);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_FLOAT_EQ(out[1], -2.1658f + 4.5524f);
    EXPECT_FLOAT_EQ(out[2], 1.85f + 0.30064f);
}

} // namespace
} // namespace qv
