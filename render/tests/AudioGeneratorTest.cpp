// The mix-down: the 44-byte header, clamping, curves at other rates resampled to play at their
// own speed on every output frame, and the list of curves consumed.
#include "render/AudioGenerator.h"

#include "host/files/FilePaths.h"
#include "host/files/FileStream.h"
#include "speech/WavObject.h"

#include "engine/AudioClip.h"
#include "engine/Object.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, which the size assertions of the tests then
// catch.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Stereo 16-bit frames after the header.
std::vector<std::pair<int, int>> Frames(const std::vector<std::uint8_t>& file) {
    std::vector<std::pair<int, int>> out;
    // A file of 44 bytes or fewer gives no frames, and an incomplete frame at the end is left out.
    for (std::size_t at = 44; at + 4 <= file.size(); at += 4) {
        // The low byte comes first, and the cast brings the sign back: the bytes 01 80 make
        // 0x8001, which is -32767.
        const auto l = static_cast<std::int16_t>(file[at] | (file[at + 1] << 8));
        const auto r = static_cast<std::int16_t>(file[at + 2] | (file[at + 3] << 8));
        out.emplace_back(l, r);
    }
    return out;
}

engine::AudioClipPtr Constant(float value, int frames, int rate) {
    auto clip = engine::AudioClip::Create("constant", frames, 1, rate, false);
    clip->SetData(std::vector<float>(static_cast<std::size_t>(frames), value), 0);
    return clip;
}

// A mono sine of the clip's whole length.
engine::AudioClipPtr Sine(double hz, double amplitude, int frames, int rate) {
    auto clip = engine::AudioClip::Create("sine", frames, 1, rate, false);
    std::vector<float> data(static_cast<std::size_t>(frames));
    for (int n = 0; n < frames; ++n) {
        data[static_cast<std::size_t>(n)] =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * n / rate));
    }
    clip->SetData(data, 0);
    return clip;
}

std::shared_ptr<AudioCurve> CurveOf(engine::AudioClipPtr clip, float startMS, float stopMS) {
    // The curve is told the clip's real length, so 4410 samples at 44100 Hz give 0.1 s. Start and
    // stop are independent of it, and the lambda keeps its own handle on the clip.
    const float seconds = static_cast<float>(clip->Samples()) / static_cast<float>(clip->Frequency());
    return std::make_shared<AudioCurve>(startMS, stopMS, clip->Frequency(), seconds, 1.0f, false, false, false,
                                        [clip] { return clip; });
}

// Each test mixes into a folder named after itself. The persistent data path points there, which
// is why Mix can pass a bare file name and read the result from folder.
class AudioGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("qv_mixdown_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Leftovers of a run that never reached TearDown would otherwise still be here.
        fs::remove_all(folder);
        fs::create_directories(folder);
        FilePaths::SetPersistentDataPath(folder.string());
        generator = scene.CreateObject("PreviewCamera")->AddComponent<AudioGenerator>();
    }
    void TearDown() override {
        FilePaths::SetPersistentDataPath("");
        fs::remove_all(folder);
    }

    // Curves that end within the film leave the list; those still sounding at its end stay.
    std::vector<std::uint8_t> Mix(int durationMS, std::vector<std::shared_ptr<AudioCurve>> curves,
                                  std::size_t left = 0) {
        // The generator takes entries out of this local list, so its size afterwards shows how
        // many curves it kept.
        generator->GenerateAudio(durationMS, "tempAudio.wav", curves);
        EXPECT_EQ(curves.size(), left);
        return ReadBytes(folder / "tempAudio.wav");
    }

    fs::path folder;
    engine::Scene scene;
    AudioGenerator* generator = nullptr;
};

TEST_F(AudioGeneratorTest, OneSecondOfSilenceHasTheGoldenHeader) {
    const auto file = Mix(1000, {});
    // 1000 ms are 44100 frames of 4 bytes, two channels of 16 bits each, so 176400 bytes follow
    // the header.
    ASSERT_EQ(file.size(), 44u + 44100u * 4u);
    const auto golden = ReadBytes(QV_TEST_FIXTURES "/mixdown_header_1s.bin");
    ASSERT_EQ(golden.size(), 44u);
    EXPECT_TRUE(std::equal(golden.begin(), golden.end(), file.begin()));
    for (const auto& [l, r] : Frames(file)) ASSERT_TRUE(l == 0 && r == 0);
    // Counts single samples rather than frames: 44100 frames times 2 channels.
    EXPECT_EQ(generator->NumberOfSamplesWritten(), 88200);
    EXPECT_FALSE(generator->IsRecording());
}

TEST_F(AudioGeneratorTest, TheHeaderReadsBackThroughTheWavReader) {
    // The curve stops exactly where the film does, at 250 ms, and still counts as sounding at the
    // end, hence the 1 left over. 250 ms make 11025 frames.
    Mix(250, {CurveOf(Constant(0.5f, 44100, 44100), 0, 250)}, 1);
    FileStream stream((folder / "tempAudio.wav").string(), FileMode::Open);
    WavFileData data = WavObject::ReadFileData(stream);
    WavObject::ReadSamples(stream, data);
    EXPECT_EQ(data.RIFF, "RIFF");
    EXPECT_EQ(data.AUDIOFORMAT, 1);
    EXPECT_EQ(data.CHANNELS, 2);
    EXPECT_EQ(data.SAMPLE_RATE, 44100u);
    EXPECT_EQ(data.BYTE_RATE, 44100u * 4u);
    EXPECT_EQ(data.BLOCK_ALIGN, 4);
    EXPECT_EQ(data.BITS_PER_SAMPLE, 16);
    EXPECT_EQ(data.DATACHUNK_SIZE, 11025u * 4u);
    // The chunk size leaves out its own 8 leading bytes, so it is the data plus 44 - 8 = 36.
    EXPECT_EQ(data.CHUNKSIZE, 11025u * 4u + 36u);
    ASSERT_EQ(data.SAMPLES.size(), 11025u * 2u);
    // One 16-bit step is about 0.00003, so the tolerance allows for rounding by a few steps and no
    // more.
    EXPECT_NEAR(data.SAMPLES[0], 0.5f, 1e-4f);
    EXPECT_NEAR(data.SAMPLES.back(), 0.5f, 1e-4f);
}

TEST_F(AudioGeneratorTest, NoDurationGivesTheHeaderAlone) {
    // Even with nothing to mix, the curve stays in the list, because it runs on past the film's
    // end at 0 ms.
    const auto file = Mix(0, {CurveOf(Constant(0.5f, 100, 44100), 0, 1000)}, 1);
    ASSERT_EQ(file.size(), 44u);
    EXPECT_EQ(file[4] | (file[5] << 8), 36);
    EXPECT_EQ(file[40] | (file[41] << 8), 0);
}

TEST_F(AudioGeneratorTest, SumsClampAfterEachAdditionAndCurvesKeepTheirOwnStart) {
    // Two full-scale curves from 0 to 10 ms; a third, later one at -1.5 in sum from 20 ms.
    const auto file = Mix(40, {CurveOf(Constant(1.0f, 4410, 44100), 0, 10), CurveOf(Constant(1.0f, 4410, 44100), 0, 10),
                               CurveOf(Constant(-0.75f, 4410, 44100), 20, 30),
                               CurveOf(Constant(-0.75f, 4410, 44100), 20, 30)});
    // At 44100 Hz, 10 ms is frame 441, 20 ms is 882, 30 ms is 1323 and the film's 40 ms are 1764
    // frames. The start frame sounds and the stop frame is already silent, so the checks sit on
    // both sides of each border.
    const auto frames = Frames(file);
    ASSERT_EQ(frames.size(), 1764u);
    EXPECT_EQ(frames[0].first, 32767);
    EXPECT_EQ(frames[440].second, 32767);
    EXPECT_EQ(frames[441].first, 0) << "a curve stops at its stop sample";
    EXPECT_EQ(frames[881].first, 0);
    // The sum of -1.5 is held at -1 and scaled by 32767, so the lowest value is -32767 and not
    // -32768.
    EXPECT_EQ(frames[882].first, -32767);
    EXPECT_EQ(frames[1322].second, -32767);
    EXPECT_EQ(frames[1323].first, 0);
}

// The two rates of the mix-down's curves that the 44100 Hz step used to get wrong: 22050 Hz
// (silent on every second frame) and 48000 Hz (dropped). Both now follow their sine at 44100 Hz.
TEST_F(AudioGeneratorTest, CurvesAt22050And48000HzMatchTheirSinesAtTheOutputRate) {
    const auto low = Sine(441.0, 0.4, 22050, 22050);
    const auto high = Sine(1000.0, 0.3, 48000, 48000);
    // In frames the low curve covers 4410 to 26460 and the high one 13230 to 39690. They overlap
    // from 13230 to 26460, where the peaks add up to 0.7 at most, so clamping never distorts the
    // comparison.
    const auto file = Mix(1000, {CurveOf(low, 100, 600), CurveOf(high, 300, 900)});
    const auto frames = Frames(file);
    ASSERT_EQ(frames.size(), 44100u);

    // Each curve starts on the output frame of its start time and plays at its own speed.
    const auto reference = [](int i) {
        double v = 0.0;
        if (i >= 4410 && i < 26460) v += 0.4 * std::sin(2.0 * std::numbers::pi * 441.0 * (i - 4410) / 44100.0);
        if (i >= 13230 && i < 39690) v += 0.3 * std::sin(2.0 * std::numbers::pi * 1000.0 * (i - 13230) / 44100.0);
        return v;
    };
    // The resampling filter rings for a few frames where a curve starts or stops abruptly.
    const auto nearEdge = [](int i) {
        for (int edge : {4410, 26460, 13230, 39690}) {
            if (std::abs(i - edge) < 64) return true;
        }
        return false;
    };
    double worst = 0.0;
    int silentInside = 0;
    for (int i = 0; i < 44100; ++i) {
        // Undoes the 32767 scaling, so the result compares directly with the reference amplitude.
        const double got = frames[static_cast<std::size_t>(i)].first / 32767.0;
        EXPECT_EQ(frames[static_cast<std::size_t>(i)].first, frames[static_cast<std::size_t>(i)].second);
        if (nearEdge(i)) continue;
        worst = std::max(worst, std::abs(got - reference(i)));
        // A sine passes through zero by itself, so an exact 0 counts as a gap only where the
        // reference is clearly away from zero.
        if (i > 4410 && i < 39690 && std::abs(reference(i)) > 0.05 && got == 0.0) ++silentInside;
    }
    EXPECT_LT(worst, 0.01);
    EXPECT_EQ(silentInside, 0);
    // Outside both curves the output has to be exactly 0, not just close to it. The 64 frames next
    // to the edge are left out because of the filter's ringing.
    for (int i = 0; i < 4410 - 64; ++i) ASSERT_EQ(frames[static_cast<std::size_t>(i)].first, 0);
    for (int i = 39690 + 64; i < 44100; ++i) ASSERT_EQ(frames[static_cast<std::size_t>(i)].first, 0);
}

TEST_F(AudioGeneratorTest, EveryRateSoundsOnEveryFrameOfItsOwnSpan) {
    // From 100 to 400 ms: 300 ms of sound at 44100 Hz whatever the curve's rate, with no silent
    // frames in between (11025 Hz used to sound on every fourth frame only).
    for (const int rate : {11025, 32000, 24000}) {
        // The clip holds one second at its own rate, so it is longer than the 300 ms span and the
        // curve's stop time ends the sound.
        const auto file = Mix(500, {CurveOf(Constant(0.5f, rate, rate), 100, 400)});
        const auto frames = Frames(file);
        int first = -1, last = -1, silentInside = 0;
        for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
            // 0.5 comes out near 16383. Frames within 200 of that mark where the level has
            // settled, and since the filter blurs both edges, the position and length below get a
            // margin of 40 and 80 frames.
            if (std::abs(frames[static_cast<std::size_t>(i)].first - 16383) < 200) {
                if (first < 0) first = i;
                last = i;
            }
        }
        for (int i = first; i <= last; ++i) silentInside += frames[static_cast<std::size_t>(i)].first == 0;
        EXPECT_NEAR(first, 4410, 40) << rate;
        // 300 ms at 44100 Hz are 13230 frames. A curve stepped at the wrong speed would run longer
        // or shorter than this.
        EXPECT_NEAR(last - first + 1, 13230, 80) << rate;
        EXPECT_EQ(silentInside, 0) << rate;
    }
}

TEST_F(AudioGeneratorTest, ACurveWithoutARateIsDroppedAndTheFilmKeepsItsSilence) {
    auto clip = Constant(0.5f, 100, 44100);
    // The third argument is the rate, here 0, although the clip itself has one.
    auto bad = std::make_shared<AudioCurve>(0.0f, 100.0f, 0, 1.0f, 1.0f, false, false, false, [clip] { return clip; });
    // This curve runs to 100 ms, past the film's 20 ms, yet Mix expects an empty list: without a
    // rate it is taken out instead of being kept as still sounding.
    const auto file = Mix(20, {bad});
    ASSERT_EQ(file.size(), 44u + 882u * 4u);
    for (const auto& [l, r] : Frames(file)) ASSERT_TRUE(l == 0 && r == 0);
}

TEST_F(AudioGeneratorTest, AnOldFileIsReplaced) {
    // The old content is far longer than the new 1808 bytes, so writing over it without truncating
    // would leave a tail and fail the size check.
    std::ofstream(folder / "tempAudio.wav") << std::string(100000, 'x');
    const auto file = Mix(10, {});
    EXPECT_EQ(file.size(), 44u + 441u * 4u);
}

} // namespace
} // namespace qv
