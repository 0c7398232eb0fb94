// Audio curves: positions at the curve's own rate, loading and dropping the clip, looping, fades
// and the ordering the mix-down sorts by.
#include "staging/AudioCurve.h"

#include "engine/AudioClip.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

// A clip whose frame n holds n + 1 on the left and -(n + 1) on the right (or n + 1 alone).
engine::AudioClipPtr Ramp(int frames, int channels, int rate) {
    // Counting from 1 keeps the first frame apart from silence, and each value read back tells
    // which frame it came from.
    auto clip = engine::AudioClip::Create("ramp", frames, channels, rate, false);
    std::vector<float> data;
    for (int n = 0; n < frames; ++n) {
        data.push_back(static_cast<float>(n + 1));
        // Samples are interleaved, left before right; the opposite sign reveals swapped sides.
        if (channels > 1) data.push_back(-static_cast<float>(n + 1));
    }
    clip->SetData(data, 0);
    return clip;
}

// Positions are in milliseconds but the loop length is in seconds. Volume is fixed at 1 and
// fade-out is off; tests that need either build the curve directly. The loader adds to the counter
// on every call, so the counter must outlive the curve.
AudioCurve MakeCurve(float startMS, float stopMS, int rate, float loopSeconds, engine::AudioClipPtr clip, bool fadeIn = false,
                     bool unload = false, int* loads = nullptr) {
    return AudioCurve(startMS, stopMS, rate, loopSeconds, 1.0f, fadeIn, false, unload, [clip, loads] {
        if (loads) ++*loads;
        return clip;
    });
}

TEST(AudioCurveTest, StartAndStopAreSamplesAtTheCurvesRate) {
    int loads = 0;
    AudioCurve curve = MakeCurve(1000, 3000, 44100, 1.0f, Ramp(44100, 2, 44100), false, false, &loads);
    EXPECT_EQ(curve.StartTime(), 44100);
    EXPECT_EQ(curve.StopTime(), 3 * 44100);
    // A call before the start answers false without touching the loader.
    EXPECT_FALSE(curve.IsReadyToPlay(44099));
    EXPECT_EQ(loads, 0) << "the clip is fetched only once the start is reached";
    EXPECT_TRUE(curve.IsReadyToPlay(44100));
    EXPECT_TRUE(curve.IsReadyToPlay(44101));
    // Two ready calls but one load: the clip from the first is kept.
    EXPECT_EQ(loads, 1);
    // The stop sample itself is already outside the curve: 132299 still plays, 132300 is done. The
    // call that answers true also drops the buffer, as the check after it shows.
    EXPECT_FALSE(curve.IsDonePlaying(3 * 44100 - 1));
    EXPECT_TRUE(curve.IsDonePlaying(3 * 44100));
    EXPECT_FALSE(curve.HasBuffer());

    // Truncated towards zero after the product.
    AudioCurve odd(10.0f, 33.3f, 22050, 1.0f, 1.0f, false, false, false, {});
    // 10 ms at 22050 Hz is 220.5 samples, and 33.3 ms is about 734.27. The loader is left empty
    // because only positions are asked for.
    EXPECT_EQ(odd.StartTime(), 220);
    EXPECT_EQ(odd.StopTime(), 734);
}

TEST(AudioCurveTest, EvaluateReadsFromTheStartAndLoopsEverySampleLength) {
    // A 10-frame stereo clip repeating every 4 frames, from sample 100 on.
    AudioCurve curve = MakeCurve(100.0f, 1000.0f, 1000, 0.004f, Ramp(10, 2, 1000));
    // Must come before Evaluate, since this call fetches the clip.
    ASSERT_TRUE(curve.IsReadyToPlay(100));
    std::vector<float> left, right;
    // Sample 104 is 4 past the start, one whole repeat of 0.004 s at 1000 Hz, so it reads frame 0
    // again and gives 1.
    for (int t = 100; t < 110; ++t) {
        const auto [l, r] = curve.Evaluate(t);
        left.push_back(l);
        right.push_back(r);
    }
    EXPECT_EQ(left, (std::vector<float>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
    EXPECT_EQ(right, (std::vector<float>{-1, -2, -3, -4, -1, -2, -3, -4, -1, -2}));
}

TEST(AudioCurveTest, ALoopLongerThanTheClipWrapsToItsStart) {
    // 3 frames of clip, repeat of 5: the read goes on from the clip's first frame.
    AudioCurve curve = MakeCurve(0.0f, 1000.0f, 1000, 0.005f, Ramp(3, 1, 1000));
    ASSERT_TRUE(curve.IsReadyToPlay(0));
    std::vector<float> got;
    // Two wraps are at work. Offsets 3 and 4 run past the clip and read its frames 0 and 1, giving
    // 1 and 2; offset 5 begins a new repeat and gives 1 again.
    for (int t = 0; t < 12; ++t) got.push_back(curve.Evaluate(t).first);
    EXPECT_EQ(got, (std::vector<float>{1, 2, 3, 1, 2, 1, 2, 3, 1, 2, 1, 2}));
}

TEST(AudioCurveTest, AMonoClipGivesTheSameValueOnBothSides) {
    // Built directly to set a volume of 0.5. The repeat is 10 frames, so the five reads do not
    // wrap.
    AudioCurve curve(0.0f, 1000.0f, 1000, 0.01f, 0.5f, false, false, false, [] { return Ramp(10, 1, 1000); });
    ASSERT_TRUE(curve.IsReadyToPlay(0));
    for (int t = 0; t < 5; ++t) {
        const auto [l, r] = curve.Evaluate(t);
        EXPECT_FLOAT_EQ(l, 0.5f * static_cast<float>(t + 1));
        EXPECT_FLOAT_EQ(l, r);
    }
}

TEST(AudioCurveTest, FadeInRisesOverOneSecondFromTheStart) {
    // With a clip of constant 1 and volume 1, the value read is the fade's gain itself.
    auto clip = engine::AudioClip::Create("one", 100, 1, 100, false);
    clip->SetData(std::vector<float>(100, 1.0f), 0);
    AudioCurve curve = MakeCurve(0.0f, 5000.0f, 100, 1.0f, clip, true);
    ASSERT_TRUE(curve.IsReadyToPlay(0));
    EXPECT_NEAR(curve.Evaluate(0).first, 0.01f, 1e-6f);
    // Every sample of the rise is read in turn, so this test does not show what a jump within a
    // fade-in would give.
    for (int t = 1; t < 99; ++t) curve.Evaluate(t);
    EXPECT_NEAR(curve.Evaluate(99).first, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(curve.Evaluate(150).first, 1.0f);
}

TEST(AudioCurveTest, FadeOutFallsOverTheLastSecondBeforeTheStop) {
    auto clip = engine::AudioClip::Create("one", 100, 1, 100, false);
    clip->SetData(std::vector<float>(100, 1.0f), 0);
    AudioCurve curve(0.0f, 3000.0f, 100, 1.0f, 1.0f, false, true, false, [clip] { return clip; });
    ASSERT_TRUE(curve.IsReadyToPlay(0));
    // The stop is sample 300, so the fall begins at 200. From there the gain is (300 - t) / 100:
    // 0.5 at 250 and 0.01 at 299.
    EXPECT_FLOAT_EQ(curve.Evaluate(100).first, 1.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(200).first, 1.0f);
    EXPECT_NEAR(curve.Evaluate(250).first, 0.5f, 1e-6f);
    EXPECT_NEAR(curve.Evaluate(299).first, 0.01f, 1e-6f);
}

TEST(AudioCurveTest, SampleMathsTable) {
    // A constant stereo clip of 0.5 / -0.25 at 100 Hz over a curve from 1 s to 4 s.
    auto clip = engine::AudioClip::Create("level", 100, 2, 100, false);
    std::vector<float> data;
    for (int n = 0; n < 100; ++n) {
        data.push_back(0.5f);
        data.push_back(-0.25f);
    }
    clip->SetData(data, 0);
    // Expected values are the clip's level times the volume times the gains of the fades switched
    // on.
    struct Case {
        const char* what;
        bool fadeIn, fadeOut;
        float volume;
        int sample;
        float left, right;
    };
    // For the last row, sample 350 is past the fade-in, the fade-out gain is (400 - 350) / 100 =
    // 0.5 and the volume is 0.5, so the left side is 0.5 * 0.5 * 0.5 = 0.125.
    const Case cases[] = {
        {"first sample, no fades", false, false, 1.0f, 100, 0.5f, -0.25f},
        {"volume scales both sides", false, false, 0.4f, 250, 0.2f, -0.1f},
        {"fade-in: the first sample is 1/rate up", true, false, 1.0f, 100, 0.005f, -0.0025f},
        {"fade-in: full one second after the start", true, false, 1.0f, 200, 0.5f, -0.25f},
        {"fade-out: full until its last second", false, true, 1.0f, 300, 0.5f, -0.25f},
        {"fade-out: half way through its last second", false, true, 1.0f, 350, 0.25f, -0.125f},
        {"fade-out: the last sample before the stop", false, true, 1.0f, 399, 0.005f, -0.0025f},
        {"both fades and a volume", true, true, 0.5f, 350, 0.125f, -0.0625f},
    };
    for (const Case& c : cases) {
        // A new curve for each case, so no fade progress carries over.
        AudioCurve curve(1000.0f, 4000.0f, 100, 1.0f, c.volume, c.fadeIn, c.fadeOut, false, [clip] { return clip; });
        ASSERT_EQ(curve.StartTime(), 100) << c.what;
        ASSERT_EQ(curve.StopTime(), 400) << c.what;
        ASSERT_TRUE(curve.IsReadyToPlay(100)) << c.what;
        std::pair<float, float> got;
        // Reads in order from the start, as a fade-in case needs, and keeps only the last pair.
        for (int t = 100; t <= c.sample; ++t) got = curve.Evaluate(t);
        EXPECT_NEAR(got.first, c.left, 1e-4f) << c.what;
        EXPECT_NEAR(got.second, c.right, 1e-4f) << c.what;
        // Asked after the reads and in rising order, because a true answer gives up the buffer.
        EXPECT_FALSE(curve.IsDonePlaying(399)) << c.what;
        EXPECT_TRUE(curve.IsDonePlaying(400)) << c.what;
    }
}

TEST(AudioCurveTest, DoneDropsTheBufferAndUnloadsTheClipWhenAsked) {
    // The test holds its own pointer, so the clip can still be asked about its state after the
    // curve has let go of it.
    auto kept = Ramp(10, 1, 1000);
    AudioCurve keep = MakeCurve(0.0f, 5.0f, 1000, 0.01f, kept);
    ASSERT_TRUE(keep.IsReadyToPlay(0));
    EXPECT_TRUE(keep.IsDonePlaying(5));
    EXPECT_FALSE(kept->IsDestroyed());

    auto dropped = Ramp(10, 1, 1000);
    // Differs from the first curve only in the unload flag, so that flag alone decides whether the
    // clip is destroyed.
    AudioCurve unload = MakeCurve(0.0f, 5.0f, 1000, 0.01f, dropped, false, true);
    ASSERT_TRUE(unload.IsReadyToPlay(0));
    EXPECT_TRUE(unload.IsDonePlaying(5));
    EXPECT_TRUE(dropped->IsDestroyed());
}

TEST(AudioCurveTest, AMissingClipPlaysSilence) {
    AudioCurve curve(0.0f, 1000.0f, 1000, 0.01f, 1.0f, false, false, false, [] { return engine::AudioClipPtr(); });
    // A loader that returns null does not keep the curve from being ready; Evaluate then gives
    // zero on both sides.
    ASSERT_TRUE(curve.IsReadyToPlay(0));
    const auto [l, r] = curve.Evaluate(3);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
}

TEST(AudioCurveTest, CompareToCountsWholeSecondsOfTheStart) {
    struct Case {
        float a, b;
        int rateA, rateB, expected;
    };
    // Starts are cut to whole seconds: 1200 and 1700 ms both count as 1 and tie, while 900 counts
    // as 0 and comes before 1100. The rates differ to show that seconds are compared, not samples:
    // 2500 ms at 22050 Hz is 55125 samples, fewer than the 95952 of 1999 ms at 48000 Hz, yet it
    // sorts later.
    for (const Case& c : {Case{1200, 1700, 44100, 44100, 0}, Case{900, 1100, 44100, 44100, -1},
                          Case{2500, 1999, 22050, 48000, 1}, Case{3000, 3999, 11025, 44100, 0}}) {
        AudioCurve a(c.a, c.a + 1000, c.rateA, 1, 1, false, false, false, {});
        AudioCurve b(c.b, c.b + 1000, c.rateB, 1, 1, false, false, false, {});
        EXPECT_EQ(a.CompareTo(b), c.expected) << c.a << " vs " << c.b;
        // Swapping the two must flip the sign, or a sort using this comparison would have no
        // consistent order.
        EXPECT_EQ(b.CompareTo(a), -c.expected);
    }
}

} // namespace
} // namespace qv
