/*
 * Plays sources through a mixer that the test pulls by hand and compares the rendered frames with
 * expected samples. Render asks for a number of frames and returns interleaved stereo, so playback
 * time moves just as far as a test asks and positions can be checked to the frame. A typical test
 * takes a source from NewSource, starts it, renders, then checks samples, IsPlaying and
 * TimeSamples together. Mixer and listener are used through static calls, so a volume or pause set
 * on the listener acts on the whole mix rather than on one source.
 */
#include "AudioTestUtil.h"

#include "engine/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace audiotest;
using engine::AudioListener;
using engine::AudioMixer;

namespace {

using AudioPlayback = ManualMixer;

// Left and right of output frame i.
float L(const std::vector<float>& out, int i) { return out[static_cast<std::size_t>(2 * i)]; }
float R(const std::vector<float>& out, int i) { return out[static_cast<std::size_t>(2 * i + 1)]; }

TEST_F(AudioPlayback, BufferedClipComesOutSampleForSampleThenSilence) {
    auto clip = MakeClip(1000);
    auto* source = NewSource(clip);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    const auto out = Render(1200); // several mixer blocks, the last one partly past the end
    for (int i = 0; i < 1000; ++i) {
        // Exact equality holds here because at volume 1, pitch 1 and equal rates the samples pass
        // through unscaled and uninterpolated.
        ASSERT_EQ(L(out, i), SampleAt(i, 0)) << i;
        ASSERT_EQ(R(out, i), SampleAt(i, 1)) << i;
    }
    for (int i = 1000; i < 1200; ++i) ASSERT_EQ(L(out, i), 0.0f) << i;
    EXPECT_FALSE(source->IsPlaying());
    // Running off the end rewinds the source, so the position reads 0 and not 1000.
    EXPECT_EQ(source->TimeSamples(), 0);
}

TEST_F(AudioPlayback, MonoClipFeedsBothSides) {
    auto* source = NewSource(MakeClip(300, 1));
    source->Play();
    const auto out = Render(300);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(L(out, i), SampleAt(i, 0));
        ASSERT_EQ(R(out, i), SampleAt(i, 0));
    }
}

struct ShapeCase {
    const char* name;
    float volume;
    float pitch;
    float listenerVolume;
    int clipRate;
    // The expected left sample of output frame i (mono clip of SampleAt(frame, 0)).
    std::function<float(int)> expected;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class AudioShaping : public ManualMixer, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(AudioShaping, VolumePitchAndRateShapeTheOutput) {
    const ShapeCase& c = GetParam();
    AudioListener::SetVolume(c.listenerVolume);
    // 4000 frames outlast the fastest case: at pitch two, 1000 output frames reach clip frame
    // 1998.
    auto* source = NewSource(MakeClip(4000, 1, c.clipRate));
    source->SetVolume(c.volume);
    source->SetPitch(c.pitch);
    source->Play();
    const auto out = Render(1000);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_NEAR(L(out, i), c.expected(i), 1e-6f) << c.name << " frame " << i;
        ASSERT_EQ(L(out, i), R(out, i));
    }
}

float Between(int a, float t) { return SampleAt(a, 0) + (SampleAt(a + 1, 0) - SampleAt(a, 0)) * t; }

// The clip moves pitch * clipRate / RATE frames per output frame. Pitch 0.5 at full rate and pitch
// 1 at half rate both step by 0.5, so they share an expectation: output frame 5 sits at 2.5,
// halfway between clip frames 2 and 3. Half rate at pitch two steps by 1 and needs no
// interpolation.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioShaping,
    ::testing::Values(
        ShapeCase{"volume half", 0.5f, 1.0f, 1.0f, RATE, [](int i) { return 0.5f * SampleAt(i, 0); }},
        ShapeCase{"listener half", 1.0f, 1.0f, 0.5f, RATE, [](int i) { return 0.5f * SampleAt(i, 0); }},
        ShapeCase{"volume and listener", 0.5f, 1.0f, 0.5f, RATE, [](int i) { return 0.25f * SampleAt(i, 0); }},
        ShapeCase{"pitch two skips every other frame", 1.0f, 2.0f, 1.0f, RATE,
                  [](int i) { return SampleAt(2 * i, 0); }},
        ShapeCase{"pitch half interpolates", 1.0f, 0.5f, 1.0f, RATE,
                  [](int i) { return i % 2 == 0 ? SampleAt(i / 2, 0) : Between(i / 2, 0.5f); }},
        ShapeCase{"half-rate clip plays at its own speed", 1.0f, 1.0f, 1.0f, RATE / 2,
                  [](int i) { return i % 2 == 0 ? SampleAt(i / 2, 0) : Between(i / 2, 0.5f); }},
        ShapeCase{"half-rate clip at pitch two", 1.0f, 2.0f, 1.0f, RATE / 2,
                  [](int i) { return SampleAt(i, 0); }},
        ShapeCase{"volume zero", 0.0f, 1.0f, 1.0f, RATE, [](int) { return 0.0f; }}),
    [](const ::testing::TestParamInfo<ShapeCase>& param) {
        // GoogleTest accepts letters, digits and underscores in a generated name, so spaces and
        // hyphens are replaced. A case name with other punctuation would need handling here too,
        // and two names must not become equal.
        std::string name = param.param.name;
        for (char& ch : name) {
            if (ch == ' ' || ch == '-') ch = '_';
        }
        return name;
    });

TEST_F(AudioPlayback, PitchTwoEndsInHalfTheTime) {
    auto* source = NewSource(MakeClip(1000, 1));
    source->SetPitch(2.0f);
    source->Play();
    // 499 output frames take the position to 998. The next one plays frame 998 and moves on to
    // 1000, the clip's length, which ends playback.
    Render(499);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->TimeSamples(), 998);
    Render(1);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioPlayback, LoopWrapsToTheStart) {
    auto* source = NewSource(MakeClip(100));
    source->SetLoop(true);
    source->Play();
    // 250 frames are two whole laps of 100 and half of a third, which leaves the position at 50.
    const auto out = Render(250);
    for (int i = 0; i < 250; ++i) {
        ASSERT_EQ(L(out, i), SampleAt(i % 100, 0)) << i;
        ASSERT_EQ(R(out, i), SampleAt(i % 100, 1)) << i;
    }
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->TimeSamples(), 50);
    // Turned off while playing: it plays to the end and stops there.
    source->SetLoop(false);
    const auto tail = Render(100);
    EXPECT_EQ(L(tail, 49), SampleAt(99, 0));
    EXPECT_EQ(L(tail, 50), 0.0f);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioPlayback, LoopAtPitchWrapsBetweenLastAndFirstFrame) {
    auto* source = NewSource(MakeClip(10, 1));
    source->SetLoop(true);
    source->SetPitch(0.5f);
    source->Play();
    const auto out = Render(40);
    // Frame 19 lies halfway between the clip's last frame and its first.
    EXPECT_NEAR(L(out, 19), SampleAt(9, 0) + (SampleAt(0, 0) - SampleAt(9, 0)) * 0.5f, 1e-6f);
    EXPECT_EQ(L(out, 20), SampleAt(0, 0));
}

TEST_F(AudioPlayback, PauseHoldsThePositionAndUnPauseResumes) {
    auto* source = NewSource(MakeClip(2000));
    source->Play();
    Render(300);
    EXPECT_EQ(source->TimeSamples(), 300);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(source->IsPaused());
    EXPECT_EQ(source->TimeSamples(), 300);
    const auto paused = Render(200);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(L(paused, i), 0.0f);
    EXPECT_EQ(source->TimeSamples(), 300);
    source->UnPause();
    EXPECT_TRUE(source->IsPlaying());
    const auto resumed = Render(100);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(L(resumed, i), SampleAt(300 + i, 0)) << i;
    EXPECT_EQ(source->TimeSamples(), 400);
    EXPECT_FLOAT_EQ(source->Time(), 400.0f / RATE);
}

TEST_F(AudioPlayback, StopRewindsAndPlayStartsOver) {
    auto* source = NewSource(MakeClip(2000));
    source->Play();
    Render(300);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->TimeSamples(), 0);
    const auto stopped = Render(100);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(L(stopped, i), 0.0f);
    source->Play();
    const auto again = Render(10);
    EXPECT_EQ(L(again, 0), SampleAt(0, 0));
    // Play on a playing source starts over too.
    Render(90);
    // 100 frames have played since the last Play, so hearing frame 0 shows a restart and not a
    // continuation.
    source->Play();
    EXPECT_EQ(L(Render(1), 0), SampleAt(0, 0));
}

TEST_F(AudioPlayback, TimeSetBeforePlayIsWherePlayStarts) {
    auto* source = NewSource(MakeClip(RATE));
    // Time is in seconds and TimeSamples in clip frames: 0.5 s is RATE / 2. Play keeps a position
    // set beforehand.
    source->SetTime(0.5f);
    EXPECT_FLOAT_EQ(source->Time(), 0.5f);
    EXPECT_EQ(source->TimeSamples(), RATE / 2);
    source->Play();
    EXPECT_EQ(source->TimeSamples(), RATE / 2);
    const auto out = Render(10);
    EXPECT_EQ(L(out, 0), SampleAt(RATE / 2, 0));
    EXPECT_EQ(source->TimeSamples(), RATE / 2 + 10);
    // A later Play without a new time starts at the beginning.
    source->Stop();
    source->Play();
    EXPECT_EQ(L(Render(1), 0), SampleAt(0, 0));
}

TEST_F(AudioPlayback, SeekWhilePlayingJumps) {
    auto* source = NewSource(MakeClip(5000));
    source->Play();
    Render(100);
    source->SetTimeSamples(4000);
    EXPECT_EQ(source->TimeSamples(), 4000);
    EXPECT_TRUE(source->IsPlaying());
    const auto out = Render(5);
    EXPECT_EQ(L(out, 0), SampleAt(4000, 0));
    // Seeks are clamped into the clip; the end is the end.
    source->SetTimeSamples(-5);
    EXPECT_EQ(source->TimeSamples(), 0);
    // 99 seconds is clamped to 5000, one past the last frame. Nothing is left to play there, so
    // the next render ends the source.
    source->SetTime(99.0f);
    EXPECT_EQ(source->TimeSamples(), 5000);
    Render(1);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioPlayback, SeekAfterTheClipEndedDoesNotRestartIt) {
    auto* source = NewSource(MakeClip(100));
    source->Play();
    Render(200);
    ASSERT_FALSE(source->IsPlaying());
    // The new position is stored, but rendering neither brings a finished source back to life nor
    // moves it on.
    source->SetTimeSamples(50);
    Render(10);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->TimeSamples(), 50);
}

TEST_F(AudioPlayback, PlayDelayedWaitsExactly) {
    auto* source = NewSource(MakeClip(1000));
    source->PlayDelayed(0.01f); // 480 frames at 48 kHz
    // A source waiting out its delay already counts as playing, though its position does not count
    // the wait: 600 frames less the 480 of delay leave it at 120.
    EXPECT_TRUE(source->IsPlaying());
    const auto out = Render(600);
    for (int i = 0; i < 480; ++i) ASSERT_EQ(L(out, i), 0.0f) << i;
    for (int i = 480; i < 600; ++i) ASSERT_EQ(L(out, i), SampleAt(i - 480, 0)) << i;
    EXPECT_EQ(source->TimeSamples(), 120);
}

TEST_F(AudioPlayback, MuteSilencesButTimeGoesOn) {
    auto* source = NewSource(MakeClip(1000));
    source->SetMute(true);
    source->Play();
    const auto out = Render(300);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(L(out, i), 0.0f);
    EXPECT_EQ(source->TimeSamples(), 300);
    source->SetMute(false);
    EXPECT_EQ(L(Render(1), 0), SampleAt(300, 0));
}

TEST_F(AudioPlayback, ListenerPauseHoldsEverySource) {
    auto* source = NewSource(MakeClip(1000));
    source->Play();
    Render(100);
    AudioListener::SetPause(true);
    const auto out = Render(100);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(L(out, i), 0.0f);
    EXPECT_EQ(source->TimeSamples(), 100);
    // Unlike Pause on a source, the listener's pause leaves IsPlaying true while the position
    // stands still.
    EXPECT_TRUE(source->IsPlaying());
    AudioListener::SetPause(false);
    EXPECT_EQ(L(Render(1), 0), SampleAt(100, 0));
}

TEST_F(AudioPlayback, SourcesAddUpAndTheMixIsClamped) {
    // The clips are constant, so the sums do not depend on positions: 0.25 + 0.5 = 0.75, and
    // adding 0.75 makes 1.5, which is clamped to 1. The two clips at -1 sum to -2 and are clamped
    // to -1.
    auto* a = NewSource(ConstantClip(500, 0.25f));
    auto* b = NewSource(ConstantClip(500, 0.5f));
    auto* c = NewSource(ConstantClip(500, 0.75f));
    a->Play();
    b->Play();
    EXPECT_FLOAT_EQ(L(Render(1), 0), 0.75f);
    c->Play();
    EXPECT_EQ(L(Render(1), 0), 1.0f);
    auto* d = NewSource(ConstantClip(500, -1.0f));
    auto* e = NewSource(ConstantClip(500, -1.0f));
    a->Stop();
    b->Stop();
    c->Stop();
    d->Play();
    e->Play();
    EXPECT_EQ(R(Render(1), 0), -1.0f);
}

TEST_F(AudioPlayback, OverTheVoiceLimitTheLowestPriorityIsSilentButAdvances) {
    // The third value is the voice limit, here 1. A lower priority number wins, so 10 takes the
    // voice from 200.
    AudioMixer::Start({RATE, 256, 1, engine::AudioOutput::Manual});
    auto* important = NewSource(ConstantClip(1000, 0.25f));
    auto* minor = NewSource(ConstantClip(1000, 0.5f));
    important->SetPriority(10);
    minor->SetPriority(200);
    minor->Play();
    EXPECT_EQ(L(Render(1), 0), 0.5f); // alone, it is heard
    important->Play();
    const auto out = Render(100);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(L(out, i), 0.25f);
    // One frame heard and 100 unheard: losing the voice does not stop the clock, so the source
    // comes back in step when the voice is free.
    EXPECT_EQ(minor->TimeSamples(), 101);
    important->Stop();
    EXPECT_EQ(L(Render(1), 0), 0.5f);
}

TEST_F(AudioPlayback, PlayOneShotLaysClipsOverTheSource) {
    auto* source = NewSource(ConstantClip(1000, 0.25f));
    auto shot = ConstantClip(10, 0.5f);
    source->Play();
    // The first shot adds 0.5 * 0.5 = 0.25 and the second its full 0.5, so with the source's 0.25
    // frame 0 comes to 1.0, just within the clamp. Both shots last 10 frames, and from frame 10
    // the source is alone.
    source->PlayOneShot(shot, 0.5f);
    source->PlayOneShot(shot);
    const auto out = Render(20);
    EXPECT_FLOAT_EQ(L(out, 0), 0.25f + 0.25f + 0.5f);
    EXPECT_FLOAT_EQ(L(out, 9), 1.0f);
    EXPECT_FLOAT_EQ(L(out, 10), 0.25f);
    EXPECT_EQ(source->TimeSamples(), 20); // one-shots leave the source's own time alone
    // A one-shot on a stopped source plays; Stop ends it.
    source->Stop();
    source->PlayOneShot(ConstantClip(1000, 0.5f));
    EXPECT_FLOAT_EQ(L(Render(1), 0), 0.5f);
    source->Stop();
    EXPECT_EQ(L(Render(1), 0), 0.0f);
}

TEST_F(AudioPlayback, NewClipStopsTheSource) {
    auto* source = NewSource(MakeClip(1000));
    source->Play();
    Render(100);
    source->SetClip(ConstantClip(100, 0.5f));
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->TimeSamples(), 0);
    EXPECT_EQ(L(Render(1), 0), 0.0f);
    source->Play();
    EXPECT_EQ(L(Render(1), 0), 0.5f);
}

TEST_F(AudioPlayback, PlayOnAwakePlaysWhenEnabledAndDisablingStops) {
    engine::Object* object = scene.CreateObject("awake");
    // Adding the component to an inactive object leaves time to set the clip before activation
    // starts it.
    object->SetActive(false);
    auto* source = object->AddComponent<engine::AudioSource>();
    source->SetClip(ConstantClip(1000, 0.5f));
    EXPECT_FALSE(source->IsPlaying());
    object->SetActive(true);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(L(Render(1), 0), 0.5f);
    object->SetActive(false);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(L(Render(1), 0), 0.0f);
    engine::LogCapture log;
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(log.Contains("disabled audio source"));
}

TEST_F(AudioPlayback, SourceDestroyedWhilePlayingLeavesTheMix) {
    const std::size_t before = AudioMixer::SourceCount();
    auto* kept = NewSource(ConstantClip(5000, 0.25f));
    auto* doomed = NewSource(ConstantClip(5000, 0.5f));
    auto* deferred = NewSource(ConstantClip(5000, 0.125f));
    kept->Play();
    doomed->Play();
    deferred->Play();
    EXPECT_FLOAT_EQ(L(Render(1), 0), 0.875f);
    // Each removal takes its own level out of the mix: 0.875 less 0.5 is 0.375, and less 0.125 is
    // 0.25. One destroys the whole object at once; the other destroys just the component and goes
    // through EndFrame.
    scene.DestroyImmediate(&doomed->GetObject());
    EXPECT_FLOAT_EQ(L(Render(1), 0), 0.375f);
    scene.Destroy(deferred);
    scene.EndFrame();
    scene.EndFrame(); // frees the component
    EXPECT_FLOAT_EQ(L(Render(1), 0), 0.25f);
    AudioMixer::Collect();
    EXPECT_EQ(AudioMixer::SourceCount(), before + 1);
    EXPECT_TRUE(kept->IsPlaying());
}

TEST_F(AudioPlayback, DestroyedClipFallsSilentAndStopsItsSource) {
    auto clip = MakeClip(1000);
    auto* source = NewSource(clip);
    source->Play();
    Render(10);
    clip->Destroy();
    const auto out = Render(10);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(L(out, i), 0.0f);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioPlayback, SourcesOutliveAMixerRestart) {
    auto* source = NewSource(MakeClip(1000));
    source->Play();
    Render(100);
    // Reset with the unchanged configuration restarts the mixer under a playing source, which must
    // go on from frame 100 and not from the start.
    ASSERT_TRUE(AudioMixer::Reset(AudioMixer::CurrentConfig()));
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(L(Render(1), 0), SampleAt(100, 0));
}

TEST_F(AudioPlayback, OutputReadersSeeTheFinalMix) {
    auto* source = NewSource(ConstantClip(1000, 0.5f));
    AudioListener::SetVolume(0.5f);
    std::vector<float> seen;
    // The reader may be called several times for one Render, so it appends frames * channels
    // floats per call and the total is compared with the output. It sees samples after the
    // listener volume: 0.5 * 0.5 = 0.25.
    const int handle = AudioMixer::AddOutputReader([&](const float* data, int frames, int channels) {
        EXPECT_EQ(channels, 2);
        seen.insert(seen.end(), data, data + frames * channels);
    });
    ASSERT_GT(handle, 0);
    source->Play();
    const auto out = Render(300);
    EXPECT_EQ(seen, out);
    EXPECT_EQ(out[0], 0.25f);
    AudioMixer::RemoveOutputReader(handle);
    Render(10);
    EXPECT_EQ(seen.size(), out.size());
}

TEST_F(AudioPlayback, RenderOnlyPullsAManualMixer) {
    std::vector<float> out(20);
    AudioMixer::Shutdown();
    EXPECT_EQ(AudioMixer::Render(out.data(), 10), 0);
    // With output None the mixer is running but not by hand, so Render gives 0 just as it does
    // after Shutdown.
    ASSERT_TRUE(AudioMixer::Start({RATE, 256, 64, engine::AudioOutput::None}));
    EXPECT_EQ(AudioMixer::Render(out.data(), 10), 0);
    AudioMixer::Shutdown();
}

TEST(AudioMixerConfig, OutOfRangeValuesAreBroughtIntoRange) {
    // Rate, block size and voice limit are each below their smallest value and come back as 8000,
    // 64 and 1. The test uses no fixture, so it starts and shuts down the mixer itself.
    ASSERT_TRUE(AudioMixer::Start({1, 1, 0, engine::AudioOutput::Manual}));
    const auto config = AudioMixer::CurrentConfig();
    EXPECT_EQ(config.sampleRate, 8000);
    EXPECT_EQ(config.blockFrames, 64);
    EXPECT_EQ(config.maxVoices, 1);
    EXPECT_EQ(AudioMixer::OutputSampleRate(), 8000);
    AudioMixer::Shutdown();
}

} // namespace
