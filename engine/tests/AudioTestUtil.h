/*
 * Feeds known samples through the audio engine and lets a test take the mixed result by hand. The
 * clip makers fill a buffer and upload it whole, and NewSource puts such a clip on a source in the
 * fixture's scene. The fixture starts the mixer in Manual mode, and a test collects output by
 * calling Render. Volume and pause are static listener state, so they are reset both before and
 * after a test.
 */
#pragma once
// Test helpers: a mixer pulled by hand, sources on a scene, clips with known samples.
#include "engine/AudioClip.h"
#include "engine/AudioListener.h"
#include "engine/AudioMixer.h"
#include "engine/AudioSource.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace audiotest {

inline constexpr int RATE = 48000;

// A distinct value in [-0.9, 0.9] for every (frame, channel).
inline float SampleAt(long frame, int channel) {
    return 0.9f * std::sin(0.0137f * static_cast<float>(frame) + 1.3f * static_cast<float>(channel) + 0.2f);
}

inline engine::AudioClipPtr MakeClip(int frames, int channels = 2, int frequency = RATE) {
    auto clip = engine::AudioClip::Create("test", frames, channels, frequency, false);
    std::vector<float> data(static_cast<std::size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f) {
        // Samples are interleaved: frame 3, channel 1 of a stereo clip lands at index 3 * 2 + 1 =
        // 7.
        for (int c = 0; c < channels; ++c) data[static_cast<std::size_t>(f) * channels + c] = SampleAt(f, c);
    }
    clip->SetData(data, 0);
    return clip;
}

inline engine::AudioClipPtr ConstantClip(int frames, float value) {
    auto clip = engine::AudioClip::Create("constant", frames, 1, RATE, false);
    std::vector<float> data(static_cast<std::size_t>(frames), value);
    clip->SetData(data, 0);
    return clip;
}

class ManualMixer : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AudioListener::SetVolume(1.0f);
        engine::AudioListener::SetPause(false);
        ASSERT_TRUE(engine::AudioMixer::Start({RATE, 256, 64, engine::AudioOutput::Manual}));
    }
    void TearDown() override {
        // Sources go while the mixer still runs; shutting down comes after the scene is emptied.
        scene.DestroyAll();
        engine::AudioMixer::Shutdown();
        engine::AudioListener::SetVolume(1.0f);
        engine::AudioListener::SetPause(false);
    }

    engine::AudioSource* NewSource(const engine::AudioClipPtr& clip) {
        engine::Object* object = scene.CreateObject("audio");
        auto* source = object->AddComponent<engine::AudioSource>();
        source->SetPlayOnAwake(false);
        source->SetClip(clip);
        return source;
    }

    // Interleaved stereo.
    std::vector<float> Render(int frames) {
        // The fill value lies far outside the sample range, so a slot the mixer did not write
        // stands out.
        std::vector<float> out(static_cast<std::size_t>(frames) * 2, 12345.0f);
        EXPECT_EQ(engine::AudioMixer::Render(out.data(), frames), frames);
        return out;
    }

    engine::Scene scene;
};

} // namespace audiotest
