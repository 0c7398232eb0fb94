// A music record played through its live instance: the mixer's own output against the decoded samples.
#include "content/ContentInstance.h"
#include "content/MusicContent.h"
#include "content/tests/ContentTestUtil.h"
#include "contentfile/EngineAudioNode.h"
#include "engine/AudioListener.h"
#include "engine/AudioMixer.h"
#include "engine/AudioSource.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

// Used for both the clip and the mixer, so no resampling comes between the decoded samples and the
// output compared with them.
constexpr int RATE = 44100;

// The parameter chooses a streamed clip (true) or a buffered one (false); both must give the same
// output.
class MusicPlayback : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        RegisterContentTypes();
        // Listener volume and pause are shared by the whole program, so they are set here; any
        // other volume would scale the output and break the comparison.
        engine::AudioListener::SetVolume(1.0f);
        engine::AudioListener::SetPause(false);
        // With manual output the test pulls the sound itself through Render, so the result does
        // not depend on a device or on timing.
        ASSERT_TRUE(engine::AudioMixer::Start({RATE, 512, 64, engine::AudioOutput::Manual}));
    }
    void TearDown() override {
        // The scene's audio sources go before the mixer that plays them.
        scene.DestroyAll();
        engine::AudioMixer::Shutdown();
    }

    test::TempFolder folder;
    engine::Scene scene;
};

TEST_P(MusicPlayback, MixerOutputIsTheDecodedClip) {
    const bool streamed = GetParam();
    const int frames = 3 * RATE;
    const test::OggSound ogg = test::MakeOgg(frames, 2, RATE, 330.0f);
    const engine::Json meta = test::MusicMetadata("music.theme", {{"theme", false, true}});
    const auto path = folder.path / "music.theme.qcf";
    test::WriteBytes(path, test::AudioContentFile("MusicMeta", meta, {{"theme", ogg, streamed}}));

    engine::Object* stampObject = scene.CreateObject("stamp");
    auto* stamp = stampObject->AddComponent<BundleVersion>();
    stamp->Date = {2021, 3, 4, 5, 6};
    MusicContent record(test::Handle(path), meta, stamp, 0, ContentLocation::DocumentsPath);
    ASSERT_TRUE(record.Validate());
    ContentInstancePtr made;
    engine::Routine routine = record.CreateContentInstance(nullptr, [&](ContentInstancePtr i) { made = std::move(i); });
    while (routine.Step()) {
    }
    auto* music = dynamic_cast<MusicInstance*>(made.get());
    ASSERT_NE(music, nullptr);
    AudioSourceContainer* container = music->GetAudioSource(MusicClipType::Loop);
    ASSERT_NE(container, nullptr);
    // Without this check a lost flag would let both parameters test the same kind of clip
    // unnoticed.
    ASSERT_EQ(container->GetClip()->IsStreamed(), streamed);
    EXPECT_EQ(container->GetClip()->Samples(), frames);
    EXPECT_EQ(container->GetFrequency(), RATE);

    // The reference: the whole file decoded at once through the node.
    engine::AudioClipPtr decoded = container->LoadAudioData();
    ASSERT_NE(decoded, nullptr);
    // The reference must be a clip of its own, not the one being played; the test destroys it at
    // the end.
    ASSERT_NE(decoded, container->GetClip());
    ASSERT_EQ(decoded->Samples(), frames);
    ASSERT_EQ(decoded->Channels(), 2);
    std::vector<float> expected(static_cast<std::size_t>(frames) * 2);
    ASSERT_TRUE(decoded->GetData(expected, 0));

    engine::AudioSource* source = container->GetAudioSource();
    source->SetVolume(1.0f);
    source->Play();
    // 110250 of the clip's 132300 frames, so the source has not reached its end and must still be
    // playing afterwards.
    const int heard = RATE * 5 / 2;  // two and a half seconds
    std::vector<float> out(static_cast<std::size_t>(heard) * 2);
    for (int done = 0; done < heard;) {
        // Render counts frames while the buffer counts floats, hence the factor 2 for stereo. 4000
        // does not divide 110250: after 27 full blocks a last one of 2250 is left, so uneven block
        // sizes are covered too.
        const int n = std::min(4000, heard - done);
        ASSERT_EQ(engine::AudioMixer::Render(out.data() + static_cast<std::size_t>(done) * 2, n), n);
        done += n;
    }
    double energy = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_NEAR(out[i], expected[i], 1e-6f) << "float " << i;
        energy += static_cast<double>(out[i]) * out[i];
    }
    // Not two silences: the decoded sine has its power (amplitude 0.5: mean square 0.125).
    EXPECT_NEAR(energy / static_cast<double>(out.size()), 0.125, 0.01);
    EXPECT_TRUE(source->IsPlaying());

    auto* node = dynamic_cast<EngineAudioNode*>(container->GetAudioNode());
    ASSERT_NE(node, nullptr);
    // Copied before Destroy, because the node is not to be asked once its instance is gone.
    const std::string cache = node->CachePath();
    music->Destroy();
    EXPECT_FALSE(std::filesystem::exists(cache));
    decoded->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Clips, MusicPlayback, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "Streamed" : "Buffered";
                         });

} // namespace
} // namespace qv
