/*
 * Checks that ResetAudio restarts a running mixer for the exact mode "playback" alone, and that
 * the configuration survives. The mixer is static, so the cases share one that is started once,
 * and each takes its own counts beforehand. The end shows that a stopped mixer stays stopped.
 */
#include "platform/android/AndroidAudioManagement.h"

#include "engine/AudioMixer.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(AndroidAudioManagement, OnlyPlaybackRestartsTheRunningMixerWithItsConfiguration) {
    ASSERT_TRUE(engine::AudioMixer::Start({22050, 256, 16, engine::AudioOutput::Manual}));
    struct Case {
        const char* mode;
        std::uint64_t restarts;
    };
    const std::vector<Case> cases = {{"playback", 1}, {"Playback", 0}, {"PLAYBACK", 0}, {"record", 0}, {"", 0}, {"playback ", 0}};
    for (const Case& c : cases) {
        float block[2 * 64];
        // Rendering first lets a restart, which sets the frame count back to 0, be told from a
        // mixer left alone.
        engine::AudioMixer::Render(block, 64);
        const std::uint64_t before = engine::AudioMixer::StartCount();
        const std::int64_t mixed = engine::AudioMixer::FramesRendered();
        AndroidAudioManagement::ResetAudio(c.mode);
        // The count only grows, so the difference is compared: from 1 to 2 gives one restart.
        EXPECT_EQ(engine::AudioMixer::StartCount() - before, c.restarts) << '"' << c.mode << '"';
        // A restart begins the mix afresh, with the same configuration.
        EXPECT_EQ(engine::AudioMixer::FramesRendered(), c.restarts ? 0 : mixed) << '"' << c.mode << '"';
        const engine::AudioConfig config = engine::AudioMixer::CurrentConfig();
        EXPECT_EQ(config.sampleRate, 22050);
        EXPECT_EQ(config.blockFrames, 256);
        EXPECT_EQ(config.maxVoices, 16);
        EXPECT_EQ(config.output, engine::AudioOutput::Manual);
        EXPECT_TRUE(engine::AudioMixer::IsRunning());
    }
    engine::AudioMixer::Shutdown();
    const std::uint64_t before = engine::AudioMixer::StartCount();
    AndroidAudioManagement::ResetAudio("playback");
    EXPECT_EQ(engine::AudioMixer::StartCount(), before) << "a mixer that is not running is not started";
    EXPECT_FALSE(engine::AudioMixer::IsRunning());
}

} // namespace
} // namespace qv
