/*
 * Plays clips whose samples come from callbacks and checks when, in what order and on which thread
 * the mixer calls them. FakeStream supplies known samples and logs each call, so a test can
 * compare the rendered frames with the log of reads and position changes. The AudioStreaming tests
 * pull a manual mixer and can expect exact frames; the AudioThread tests run against a mixer that
 * moves on by itself, so they poll with WaitFor instead of counting frames. The last test polls in
 * the same way with the device output, where a device may or may not exist.
 */
#include "AudioTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace audiotest;
using engine::AudioMixer;

namespace {

// Reads are sized in floats, so a full read is CHUNK times the channel count.
constexpr int CHUNK = AudioMixer::STREAM_CHUNK_FRAMES;

// A stream of SampleAt values that records how the mixer drives it.
struct FakeStream {
    struct Call {
        bool read; // else set-position
        int value; // float count, or position
        std::thread::id thread;
    };

    FakeStream(int frames, int channels) : frames(frames), channels(channels) {}

    engine::AudioClipPtr Clip() {
        return engine::AudioClip::Create(
            "stream", frames, channels, RATE, true, [this](float* data, int count) { Read(data, count); },
            [this](int position) { SetPosition(position); });
    }

    // The count is in floats while position moves in frames. Frames past the end are filled with
    // zeros, so the whole buffer is written even when a chunk reaches over the end. The lock
    // covers the log and the position, since with the threaded mixer this runs while the test
    // thread reads the log.
    void Read(float* data, int count) {
        std::lock_guard lock(mutex);
        calls.push_back({true, count, std::this_thread::get_id()});
        for (int i = 0; i < count / channels; ++i, ++position) {
            for (int c = 0; c < channels; ++c) {
                data[i * channels + c] = position < frames ? SampleAt(position, c) : 0.0f;
            }
        }
    }
    void SetPosition(int p) {
        std::lock_guard lock(mutex);
        calls.push_back({false, p, std::this_thread::get_id()});
        position = p;
    }

    // Returns a copy, so callers can walk it while the mixer thread goes on adding calls.
    // Positions and Reads go through here and take no lock themselves; the mutex is not recursive
    // and must not be locked twice by one thread.
    std::vector<Call> Calls() {
        std::lock_guard lock(mutex);
        return calls;
    }
    std::vector<int> Positions() {
        std::vector<int> out;
        for (const Call& c : Calls()) {
            if (!c.read) out.push_back(c.value);
        }
        return out;
    }
    int Reads() {
        int n = 0;
        for (const Call& c : Calls()) n += c.read ? 1 : 0;
        return n;
    }

    const int frames;
    const int channels;
    std::mutex mutex;
    std::vector<Call> calls;
    int position = 0;
};

float L(const std::vector<float>& out, int i) { return out[static_cast<std::size_t>(2 * i)]; }
float R(const std::vector<float>& out, int i) { return out[static_cast<std::size_t>(2 * i + 1)]; }

using AudioStreaming = ManualMixer;

TEST_F(AudioStreaming, StreamIsToldItsPositionThenReadInWholeChunks) {
    for (int channels : {1, 2}) {
        FakeStream stream(100000, channels);
        auto* source = NewSource(stream.Clip());
        source->Play();
        EXPECT_TRUE(stream.Calls().empty()); // nothing before the mixer's next block
        const auto out = Render(3000);
        for (int i = 0; i < 3000; ++i) {
            ASSERT_EQ(L(out, i), SampleAt(i, 0)) << channels << " channels, frame " << i;
            ASSERT_EQ(R(out, i), SampleAt(i, channels - 1)) << channels << " channels, frame " << i;
        }
        const auto calls = stream.Calls();
        ASSERT_FALSE(calls.empty());
        // Even a start from the beginning is announced with position 0 before the first read.
        EXPECT_FALSE(calls[0].read);
        EXPECT_EQ(calls[0].value, 0);
        for (std::size_t i = 1; i < calls.size(); ++i) {
            EXPECT_TRUE(calls[i].read);
            EXPECT_EQ(calls[i].value, CHUNK * channels);
        }
        // Only as far ahead as the next frame needs.
        EXPECT_LE(stream.Reads(), 3000 / CHUNK + 1);
        // The source stays in the scene for the second pass, where it would add to the output if
        // it were still playing.
        source->Stop();
    }
}

TEST_F(AudioStreaming, SeekWhilePlayingSetsThePositionAndReadsFromThere) {
    FakeStream stream(100000, 2);
    auto* source = NewSource(stream.Clip());
    source->Play();
    Render(500);
    source->SetTimeSamples(10000);
    // Play sends one position and the seek another. Samples already read ahead are not played
    // after the seek: the next output frame is 10000.
    const auto out = Render(2000);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(L(out, i), SampleAt(10000 + i, 0)) << i;
    EXPECT_EQ(stream.Positions(), (std::vector<int>{0, 10000}));
    EXPECT_EQ(source->TimeSamples(), 12000);
}

TEST_F(AudioStreaming, LoopWrapSetsThePositionBackToTheStart) {
    FakeStream stream(1500, 2);
    auto* source = NewSource(stream.Clip());
    source->SetLoop(true);
    source->Play();
    const auto out = Render(4000);
    for (int i = 0; i < 4000; ++i) ASSERT_EQ(L(out, i), SampleAt(i % 1500, 0)) << i;
    // Laps begin at output frames 0, 1500 and 3000, and each sets position 0, the first one coming
    // from Play.
    EXPECT_EQ(stream.Positions(), (std::vector<int>{0, 0, 0}));
}

TEST_F(AudioStreaming, StreamEndsAtItsLength) {
    FakeStream stream(1500, 2);
    auto* source = NewSource(stream.Clip());
    source->Play();
    const auto out = Render(2000);
    EXPECT_EQ(L(out, 1499), SampleAt(1499, 0));
    EXPECT_EQ(L(out, 1500), 0.0f);
    // The fake stream gives zeros past its end anyway, so silence alone would not show that
    // playback stopped.
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioStreaming, PitchTwoReadsTwiceAsFast) {
    FakeStream stream(100000, 1);
    auto* source = NewSource(stream.Clip());
    source->SetPitch(2.0f);
    source->Play();
    const auto out = Render(1500);
    for (int i = 0; i < 1500; ++i) ASSERT_EQ(L(out, i), SampleAt(2 * i, 0)) << i;
}

TEST_F(AudioStreaming, SilentStreamIsNotReadAndPicksUpWhereTimeGotTo) {
    FakeStream stream(100000, 2);
    auto* source = NewSource(stream.Clip());
    source->SetMute(true);
    source->Play();
    Render(2000);
    EXPECT_TRUE(stream.Calls().empty());
    source->SetMute(false);
    const auto out = Render(100);
    EXPECT_EQ(L(out, 0), SampleAt(2000, 0));
    // No positions were sent while muted; the one sent on unmuting already names frame 2000.
    EXPECT_EQ(stream.Positions(), (std::vector<int>{2000}));
}

TEST_F(AudioStreaming, EmptyStreamPlaysSilenceAndEnds) {
    bool called = false;
    auto clip = engine::AudioClip::Create(
        "empty", 0, 0, 0, true, [&](float*, int) { called = true; }, [&](int) { called = true; });
    auto* source = NewSource(clip);
    source->Play();
    const auto out = Render(100);
    EXPECT_EQ(L(out, 0), 0.0f);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FALSE(called);
}

// Threaded mixer, paced by the clock.
class AudioThread : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AudioMixer::Start({RATE, 256, 64, engine::AudioOutput::None})); }
    void TearDown() override {
        // The scene goes first, so the sources are destroyed while the mixer is still running.
        scene.DestroyAll();
        AudioMixer::Shutdown();
    }

    // Polls about every 2 ms and gives up with false after 5 seconds, so a stuck mixer fails the
    // test instead of hanging it. The condition is tested before the deadline, and one that
    // already holds returns at once.
    static bool WaitFor(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    engine::AudioSource* NewSource(const engine::AudioClipPtr& clip) {
        auto* source = scene.CreateObject("audio")->AddComponent<engine::AudioSource>();
        source->SetClip(clip);
        return source;
    }

    engine::Scene scene;
};

TEST_F(AudioThread, StreamCallbacksRunOnTheMixerThread) {
    FakeStream stream(1000000, 2);
    auto* source = NewSource(stream.Clip());
    source->Play();
    // Waiting for two reads puts the seek into running playback. Play sends the first position, so
    // the seek's is at index 1.
    ASSERT_TRUE(WaitFor([&] { return stream.Reads() >= 2; }));
    source->SetTimeSamples(50000);
    ASSERT_TRUE(WaitFor([&] { return stream.Positions().size() >= 2; }));
    EXPECT_EQ(stream.Positions()[1], 50000);
    for (const auto& call : stream.Calls()) {
        EXPECT_NE(call.thread, std::this_thread::get_id());
        if (call.read) {
            EXPECT_EQ(call.value, 2 * CHUNK);
        }
    }
    ASSERT_TRUE(WaitFor([&] { return source->TimeSamples() > 50000; }));
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioThread, NoCallbackRunsAfterTheClipIsDestroyed) {
    std::atomic<bool> destroyed{false};
    std::atomic<int> late{0}, reads{0};
    auto clip = engine::AudioClip::Create(
        "stream", 10000000, 2, RATE, true,
        [&](float*, int) {
            reads.fetch_add(1);
            if (destroyed.load()) late.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200)); // a slow decoder
        },
        [&](int) {
            if (destroyed.load()) late.fetch_add(1);
        });
    auto* source = NewSource(clip);
    source->Play();
    ASSERT_TRUE(WaitFor([&] { return reads.load() >= 3; }));
    clip->Destroy();
    // Raised after Destroy returns, so a callback counted as late was still running or began after
    // that point. The sleep below gives stragglers time to show up.
    destroyed.store(true);
    ASSERT_TRUE(WaitFor([&] { return !source->IsPlaying(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(late.load(), 0);
}

TEST_F(AudioThread, SourcesComeAndGoWhileTheMixerRuns) {
    FakeStream stream(100000000, 2);
    auto streamed = stream.Clip();
    auto buffered = MakeClip(RATE);
    const std::size_t before = AudioMixer::SourceCount();
    std::vector<engine::AudioSource*> sources;
    for (int round = 0; round < 200; ++round) {
        // Odd rounds share one buffered clip and even rounds get their own short one; the other
        // remainders mix looping, pitches from 0.5 to 2.5, one-shots, seeks and pauses.
        auto* source = NewSource(round % 2 ? buffered : MakeClip(500 + round));
        source->SetLoop(round % 3 == 0);
        source->SetPitch(0.5f + static_cast<float>(round % 5) * 0.5f);
        source->Play();
        if (round % 4 == 0) source->PlayOneShot(buffered, 0.5f);
        // A quarter second is 12000 frames at 48 kHz: inside the shared clip, but past the end of
        // the short ones, which have fewer than 700 frames.
        if (round % 7 == 0) source->SetTime(0.25f);
        if (round % 5 == 0) source->Pause();
        sources.push_back(source);
        if (sources.size() > 12) {
            // Destroyed while playing, some at once and some at the end of the frame.
            engine::AudioSource* gone = sources.front();
            sources.erase(sources.begin());
            if (round % 2) scene.DestroyImmediate(&gone->GetObject());
            else scene.Destroy(&gone->GetObject());
        }
        if (round == 100) {
            sources.back()->SetClip(streamed);
            sources.back()->Play();
        }
        if (round % 10 == 0) {
            scene.EndFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    scene.DestroyAll();
    AudioMixer::Collect();
    EXPECT_EQ(AudioMixer::SourceCount(), before);
    EXPECT_GT(AudioMixer::FramesRendered(), 0);
}

TEST(AudioDevice, MixerRunsWithWhateverOutputThereIs) {
    engine::Scene scene;
    ASSERT_TRUE(AudioMixer::Start({RATE, 512, 64, engine::AudioOutput::Device}));
    EXPECT_TRUE(AudioMixer::IsRunning());
    if (AudioMixer::HasDevice()) {
        EXPECT_FALSE(AudioMixer::DriverName().empty());
    }
    auto* source = scene.CreateObject("audio")->AddComponent<engine::AudioSource>();
    // Ten seconds of clip outlast the 5-second wait, so the clip does not end and rewind its
    // position while the loop is waiting.
    source->SetClip(MakeClip(RATE * 10));
    source->Play();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (source->TimeSamples() < 2048 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(source->TimeSamples(), 2048);
    EXPECT_GT(AudioMixer::FramesRendered(), 0);
    scene.DestroyAll();
    AudioMixer::Shutdown();
    EXPECT_FALSE(AudioMixer::IsRunning());
}

} // namespace
