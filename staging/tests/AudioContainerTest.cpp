// Music parts and bare sources over frame time: delayed starts, fades in and out, a start during a
// fade-out, looping at a musical length, and the end-of-clip report of a container.
#include "staging/AudioContainer.h"
#include "staging/AudioSourceExtension.h"

#include "manuscript/tests/TestInstruction.h"

#include "content/AudioSourceContainer.h"
#include "engine/AudioClip.h"
#include "engine/AudioMixer.h"
#include "engine/AudioSource.h"
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Object.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace qv {
namespace {

// Expected values follow from this step: a fade of 1 per second moves the volume by 0.1 a frame,
// one of 0.8 per second by 0.08.
constexpr float FRAME = 0.1f;

// Fixture with one container on one scene object. Parts made in a test share that container, so a
// volume or playing state left by one part is what the next one meets. The loop refers to the
// scene and the stepper to the loop, so the members must stay declared in this order.
class MusicParts : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(engine::AudioMixer::Start({8000, 256, 16, engine::AudioOutput::Manual}));
        object = scene.CreateObject("music");
        instruction = object->AddComponent<test::TestInstruction>("music", true, 0, 0);
        // 900 mono frames at 100 Hz last 9 s, one second more than the default part length of 8 s.
        clip = engine::AudioClip::Create("nine", 9 * 100, 1, 100, false);
        clip->SetData(std::vector<float>(9 * 100, 0.5f), 0);
        auto meta = std::make_shared<AudioMetaData>();
        meta->Volume = 0.8f;
        container = std::make_unique<AudioSourceContainer>(object, instruction, nullptr, meta, clip, false);
        // Steps counted in the tests come after this one.
        stepper.Step(1);
    }
    void TearDown() override {
        // The container was built from raw pointers to scene objects, so it goes before they are
        // destroyed; the mixer shuts down last.
        container.reset();
        scene.DestroyAll();
        engine::AudioMixer::Shutdown();
    }
    // The part gets a borrowed pointer to the fixture's container, so it must not be used after
    // TearDown.
    AudioContainer Part(float length = 8.0f, float volume = 0.8f) {
        return AudioContainer(object, instruction, container.get(), container->GetAudioData(), length, 1.0f, volume);
    }

    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop, FRAME};
    engine::Object* object = nullptr;
    test::TestInstruction* instruction = nullptr;
    engine::AudioClipPtr clip;
    std::unique_ptr<AudioSourceContainer> container;
};

TEST_F(MusicParts, ADelayedStartWaitsForTheFrameTimesAndAStopCancelsIt) {
    AudioContainer part = Part();
    part.Play(0.0f, 0.45f, false, false);
    std::vector<bool> playing;
    for (int i = 0; i < 7; ++i) {
        // Read before stepping, so entry i is the state after i frames. Four frames make 0.4 s,
        // still short of 0.45 s; the fifth makes 0.5 s, so entry 5 is the first true one.
        playing.push_back(container->IsPlayingAudio());
        stepper.Step(1);
    }
    EXPECT_EQ(playing, (std::vector<bool>{false, false, false, false, false, true, true}))
        << "starts on the step at which the frames have passed the delay";

    part.Stop(false);
    EXPECT_FALSE(container->IsPlayingAudio());
    part.Play(0.0f, 0.45f, false, false);
    stepper.Step(2);
    part.Stop(false);
    // Stopped after 0.2 s of the delay; ten more frames go well past 0.45 s, so a start still
    // pending would show up.
    stepper.Step(10);
    EXPECT_FALSE(container->IsPlayingAudio());
    EXPECT_FALSE(part.IsPlaying());
}

TEST_F(MusicParts, FadesRiseAndFallWithFrameTime) {
    struct Case {
        const char* what;
        float storedVolume;
        std::vector<float> volumes;  // after each step
    };
    // The first value is read straight after Play, before any step: the fade has already made its
    // first move to 0.1. The repeated 0.8 at the end shows that the rise stops at the part's
    // volume.
    const Case cases[] = {
        {"from silence to the part's volume at 1 per second", 0.0f, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.8f}},
        {"already at the part's volume: full from the start", 0.8f, {0.8f, 0.8f, 0.8f}},
    };
    for (const Case& c : cases) {
        // Set before Play because the fade-in rises from the volume the container already has.
        container->SetVolume(c.storedVolume);
        AudioContainer part = Part();
        part.Play(0.0f, 0.0f, true, false);
        std::vector<float> got{container->GetVolume()};
        for (std::size_t i = 1; i < c.volumes.size(); ++i) {
            stepper.Step(1);
            got.push_back(container->GetVolume());
        }
        ASSERT_EQ(got.size(), c.volumes.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.volumes[i], 1e-4f) << c.what << " step " << i;
        EXPECT_TRUE(container->IsPlayingAudio()) << c.what;
        // The container is shared by the cases, so each one leaves it stopped for the next.
        part.Stop(false);
    }
}

TEST_F(MusicParts, AFadingStopFallsToSilenceThenPausesUnlessPlayedAgain) {
    container->SetVolume(0.8f);
    AudioContainer part = Part();
    part.Play(0.0f, 0.0f, false, false);
    part.Stop(true);
    EXPECT_TRUE(part.IsFadingOut());
    std::vector<float> volumes{container->GetVolume()};
    std::vector<bool> playing{container->IsPlayingAudio()};
    // Eleven steps after the first reading give entries 0 to 11, enough to see zero at entry 9 and
    // the pause at entry 10.
    for (int i = 0; i < 11; ++i) {
        stepper.Step(1);
        volumes.push_back(container->GetVolume());
        playing.push_back(container->IsPlayingAudio());
    }
    // 0.8 per second: 0.72 at once, then 0.08 less each frame; paused on the step after 0.
    for (int i = 0; i <= 9; ++i) EXPECT_NEAR(volumes[static_cast<std::size_t>(i)], 0.8f - 0.08f * static_cast<float>(i + 1), 1e-4f) << i;
    EXPECT_TRUE(playing[9]);
    EXPECT_FALSE(playing[10]);

    // Played again during a fade-out: stopped and restarted; the fade goes on but leaves it playing.
    container->SetVolume(0.8f);
    AudioContainer again = Part();
    again.Play(0.0f, 0.0f, false, false);
    again.Stop(true);
    // Three steps take the fade only part of the way, so the next Play falls in the middle of it.
    stepper.Step(3);
    again.Play(0.0f, 0.0f, false, false);
    EXPECT_TRUE(container->IsPlayingAudio());
    // A full fade from 0.8 takes ten moves of 0.08, so 20 steps outlast it and the step on which
    // it would have paused the source.
    stepper.Step(20);
    EXPECT_LE(container->GetVolume(), 0.0f);
    EXPECT_TRUE(container->IsPlayingAudio()) << "the fade no longer stops the source";
}

TEST_F(MusicParts, TheLoopJumpsBackAtTheMusicalLength) {
    AudioContainer part = Part(8.0f);
    part.Play(7.5f, 0.0f, false, true);
    stepper.Step(1);
    EXPECT_NEAR(container->GetAudioTime(), 7.5f, 0.2f);
    // Puts the position right at the 8 s length instead of stepping up to it. Without the jump
    // back, the next reading would be about 8.1.
    container->SetAudioTime(8.0f);
    stepper.Step(1);
    EXPECT_LT(container->GetAudioTime(), 0.5f) << "the last second of the 9 s clip is never heard";
    part.Stop(false);
    stepper.Step(1);
    // Beyond the part's 8 s but inside the 9 s clip, so a loop check still running would move the
    // position back towards zero.
    container->SetAudioTime(8.5f);
    stepper.Step(1);
    EXPECT_NEAR(container->GetAudioTime(), 8.5f, 0.2f) << "no loop once stopped";
}

TEST_F(MusicParts, TheContainerReportsTheEndOfItsClipOnlyWhenNotStopped) {
    // Empty means that no report came, which differs from a report of false; the bare checks below
    // test for presence, not for the value.
    std::optional<bool> reported;
    // Starting at 8.5 s leaves half a second, or five frames: nothing is reported after four
    // steps, and the report is in after seven.
    container->PlayAudio(8.5f, [&](bool stillPlaying) { reported = stillPlaying; });
    stepper.Step(4);
    EXPECT_FALSE(reported);
    stepper.Step(3);
    ASSERT_TRUE(reported);
    EXPECT_TRUE(*reported);

    reported.reset();
    container->PlayAudio(8.5f, [&](bool stillPlaying) { reported = stillPlaying; });
    stepper.Step(1);
    container->StopAudio();
    // Runs past the point where the clip would have ended, so a late report would be caught.
    stepper.Step(10);
    EXPECT_FALSE(reported) << "a stop ends the check without a report";
}

TEST_F(MusicParts, ABareSourceFadesOutAndStops) {
    engine::AudioSource* bare = object->AddComponent<engine::AudioSource>();
    bare->SetClip(clip);
    bare->SetVolume(0.5f);
    bare->Play();
    AudioSourceExtension::FadeOut(bare, 1.0f, *instruction);
    std::vector<float> volumes;
    for (int i = 0; i < 12; ++i) {
        // Read before the step, so entry 0 is the volume right after FadeOut. Over one second 0.5
        // falls by 0.05 a frame: 0.45 at entry 0, 0.25 at entry 4. Twelve steps go past the tenth
        // and last move.
        volumes.push_back(bare->Volume());
        stepper.Step(1);
    }
    EXPECT_NEAR(volumes[0], 0.45f, 1e-4f);
    EXPECT_NEAR(volumes[4], 0.25f, 1e-4f);
    EXPECT_FALSE(bare->IsPlaying());
}

} // namespace
} // namespace qv
