// The players' clips played by the engine's mixer, pulled by hand.
#include "render/audio/BufferedAudioPlayer.h"
#include "render/audio/StreamedAudioPlayer.h"

#include "OggTestUtil.h"
#include "engine/AudioListener.h"
#include "engine/AudioMixer.h"
#include "engine/AudioSource.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using qv::AudioDecoder;
using qv::AudioPlayerBase;
using qv::BufferedAudioPlayer;
using qv::StreamedAudioPlayer;

constexpr int BLOCK = 256;

class AudioPlaybackTest : public ::testing::Test {
protected:
    // Volume and pause belong to the listener as a whole and would carry over from an earlier
    // test. The mix is compared for exact equality, so the volume must be 1 and the rate that of
    // the clip, which leaves the samples unscaled and not resampled.
    void Start(int rate, engine::AudioOutput output = engine::AudioOutput::Manual) {
        engine::AudioListener::SetVolume(1.0f);
        engine::AudioListener::SetPause(false);
        ASSERT_TRUE(engine::AudioMixer::Start({rate, BLOCK, 64, output}));
    }
    // Sources go first, while the mixer they play through still runs. The players are locals of
    // the test body and are gone by now, so no decoder may be left.
    void TearDown() override {
        scene.DestroyAll();
        engine::AudioMixer::Shutdown();
        EXPECT_EQ(AudioDecoder::ActiveCount(), 0u);
    }

    // The scene owns the source, so the pointer is good until DestroyAll. Nothing sounds until the
    // test calls Play.
    engine::AudioSource* Source(const engine::AudioClipPtr& clip, bool loop = false) {
        auto* source = scene.CreateObject("audio")->AddComponent<engine::AudioSource>();
        source->SetPlayOnAwake(false);
        source->SetLoop(loop);
        source->SetClip(clip);
        return source;
    }

    // Interleaved stereo, rendered in uneven pieces.
    static std::vector<float> Render(int frames) {
        std::vector<float> out(static_cast<std::size_t>(frames) * 2, 0.0f);
        int done = 0;
        // Pieces alternate between 700 and 333 frames. Neither is a multiple of BLOCK, so calls
        // end in the middle of a mixer block and the rest has to carry over to the next call.
        for (int piece = 700; done < frames; piece = piece == 700 ? 333 : 700) {
            const int n = std::min(piece, frames - done);
            EXPECT_EQ(engine::AudioMixer::Render(out.data() + static_cast<std::size_t>(done) * 2, n), n);
            done += n;
        }
        return out;
    }

    // The mix of a clip at the output rate is its left and right channel (mono on both sides).
    static void ExpectMix(const std::vector<float>& out, const std::vector<float>& decoded, int channels, int frames,
                          int offset = 0) {
        const int total = static_cast<int>(decoded.size()) / channels;
        for (int i = 0; i < frames; ++i) {
            const int f = offset + i;
            const float left = f < total ? decoded[static_cast<std::size_t>(f) * channels] : 0.0f;
            // The last channel of the frame: for frame 10 a stereo clip gives floats 20 and 21, a
            // mono clip float 10 on both sides. Frames past the end are expected as zero.
            const float right = f < total ? decoded[static_cast<std::size_t>(f) * channels + channels - 1] : 0.0f;
            ASSERT_EQ(out[static_cast<std::size_t>(2 * i)], left) << "frame " << i;
            ASSERT_EQ(out[static_cast<std::size_t>(2 * i + 1)], right) << "frame " << i;
        }
    }

    engine::Scene scene;
    oggtest::ScratchDir dir;
};

struct Format {
    int channels;
    int rate;
};

TEST_F(AudioPlaybackTest, BufferedAndStreamedClipsPlayTheDecodedSamples) {
    for (const Format f : {Format{2, 44100}, Format{1, 22050}, Format{2, 48000}}) {
        SCOPED_TRACE(::testing::Message() << f.channels << " channels " << f.rate << " Hz");
        Start(f.rate);
        // An odd number of frames, so the sound never ends on a block boundary of the mixer.
        const int frames = 3 * f.rate + 123;
        const std::string path = oggtest::WriteSine(dir.File("a.ogg"), frames, f.channels, f.rate, 330.0f);
        const std::vector<float> decoded = oggtest::ReferenceDecode(path);
        ASSERT_EQ(decoded.size(), static_cast<std::size_t>(frames) * f.channels);
        // The right sound, too: the sine that was encoded, within the codec's loss.
        const std::vector<float> sine = qv::tools::SineWave(frames, f.channels, f.rate, 330.0f);
        // The comparisons below only show that the players agree with ReferenceDecode. This one
        // ties the reference itself to the sine that was encoded.
        double error = 0.0;
        for (std::size_t i = 0; i < sine.size(); ++i) error = std::max(error, std::fabs(double(decoded[i] - sine[i])));
        EXPECT_LT(error, 0.05);

        {
            BufferedAudioPlayer buffered(100, "buffered", path, frames, 4096);
            auto* source = Source(buffered.GetAudioClip());
            source->Play();
            // The 500 frames past the end must be silent, and by then the source must have stopped
            // by itself.
            ExpectMix(Render(frames + 500), decoded, f.channels, frames + 500);
            EXPECT_FALSE(source->IsPlaying());
            // A buffered clip outlives its player's destructor, so it takes this call to destroy
            // the clip as well.
            buffered.Destroy();
        }
        {
            StreamedAudioPlayer streamed(101, "streamed", path, frames);
            auto* source = Source(streamed.GetAudioClip());
            source->Play();
            ExpectMix(Render(frames + 500), decoded, f.channels, frames + 500);
            EXPECT_FALSE(source->IsPlaying());
            // Zero shows that the mixer set the position before its first read; otherwise the
            // sound would have begun late by that much silence.
            EXPECT_EQ(streamed.GetPrebufferedSamples(), 0);
            // Seek while playing.
            source->SetTimeSamples(f.rate);
            // The source had run to its end, so it is started again. At 44100 Hz the next second
            // must be frames 44100 to 88199 of the clip.
            source->Play();
            ExpectMix(Render(f.rate), decoded, f.channels, f.rate, f.rate);
            streamed.Destroy();
        }
        // The next format needs a mixer at its own rate, so this one is shut down before Start is
        // called again. TearDown repeats both calls after the last format.
        scene.DestroyAll();
        engine::AudioMixer::Shutdown();
    }
}

TEST_F(AudioPlaybackTest, LoopedStreamedClipStartsOverAtEveryWrap) {
    Start(44100);
    const int frames = 30000;
    const std::string path = oggtest::WriteSine(dir.File("a.ogg"), frames, 2, 44100);
    const std::vector<float> decoded = oggtest::ReferenceDecode(path);
    StreamedAudioPlayer streamed(102, "loop", path, frames);
    Source(streamed.GetAudioClip(), true)->Play();
    // 91000 frames cross three wraps, at 30000, 60000 and 90000. Output frame 30000 must be
    // decoded frame 0 again, with no gap and no leftover of the old pass.
    const std::vector<float> out = Render(3 * frames + 1000);
    for (int i = 0; i < 3 * frames + 1000; ++i) {
        const auto f = static_cast<std::size_t>(i % frames);
        ASSERT_EQ(out[static_cast<std::size_t>(2 * i)], decoded[f * 2]) << i;
        ASSERT_EQ(out[static_cast<std::size_t>(2 * i + 1)], decoded[f * 2 + 1]) << i;
    }
}

TEST_F(AudioPlaybackTest, DestroyedPlayersFallSilentAndMissingFilesPlayNothing) {
    Start(44100);
    const std::string path = oggtest::WriteSine(dir.File("a.ogg"), 44100, 2, 44100);
    // Held by pointer so that the player can be destroyed while its source is still playing in the
    // scene.
    auto streamed = std::make_unique<StreamedAudioPlayer>(103, "streamed", path, 44100);
    auto* source = Source(streamed->GetAudioClip());
    source->Play();
    Render(5000);
    streamed.reset(); // destroys the clip under the playing source
    EXPECT_FALSE(AudioDecoder::IsActive(103));
    for (float v : Render(3000)) ASSERT_EQ(v, 0.0f);

    StreamedAudioPlayer missing(104, "missing", dir.File("none.ogg"), 44100);
    BufferedAudioPlayer missingBuffered(105, "missing", dir.File("none.ogg"), 44100, 4096);
    // Playing a clip of 0 frames and 0 channels must be harmless and add nothing to the mix.
    Source(missing.GetAudioClip())->Play();
    Source(missingBuffered.GetAudioClip())->Play();
    for (float v : Render(3000)) ASSERT_EQ(v, 0.0f);
    missing.Destroy();
    missingBuffered.Destroy();
}

// The audio thread decodes and looks decoders up while the main thread adds and removes others.
TEST_F(AudioPlaybackTest, StreamingOnTheAudioThreadWhileDecodersComeAndGo) {
    // With this output the mixer renders on its own thread, so the test never calls Render and
    // only watches the frame counter.
    Start(44100, engine::AudioOutput::None);
    const std::string path = oggtest::WriteSine(dir.File("a.ogg"), 44100, 2, 44100);
    const std::string shortPath = oggtest::WriteSine(dir.File("b.ogg"), 2000, 1, 22050);
    std::vector<std::unique_ptr<StreamedAudioPlayer>> players;
    for (std::uint32_t i = 0; i < 4; ++i) {
        players.push_back(std::make_unique<StreamedAudioPlayer>(200 + i, "s", path, 44100));
        Source(players.back()->GetAudioClip(), true)->Play();
    }
    const std::int64_t before = engine::AudioMixer::FramesRendered();
    // Until the audio thread has mixed a while (it is paced by the clock), then a while longer
    // with players going away under it.
    std::uint32_t round = 0;
    // The phases end at 4096, 8192, 12288 and 16384 rendered frames, and each then destroys one
    // player while the rest go on streaming. The limit on rounds is shared by all phases; it keeps
    // a stalled mixer from hanging the test, and the count checked after the loop then fails.
    for (int phase = 1; phase <= 4; ++phase) {
        while (engine::AudioMixer::FramesRendered() - before < phase * 4096 && round < 1000000) {
            // Lives for one round only, so a decoder is listed and removed each time. Ids 300 to
            // 306 are free again when they come round, and stay clear of the streamed players' 200
            // to 203.
            BufferedAudioPlayer buffered(300 + round % 7, "b", shortPath, 2000, 4096);
            ++round;
        }
        players[static_cast<std::size_t>(phase - 1)]->Destroy();
    }
    EXPECT_GE(engine::AudioMixer::FramesRendered() - before, 4 * 4096);
    players.clear();
}

} // namespace
