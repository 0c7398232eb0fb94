// The capture library through its C entry points, its files checked by FFmpeg's own tools: H.264
// films with the poster appended, looping GIFs, muxing with AAC sound and audio to WAV.
#include "native/QuorvaneCapture.h"
#include "native/tests/MediaProbe.h"

#include "tools/ogg/OggWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace native::mediaprobe;

// RGBA rows bottom first: the bottom quarter red, the rest a grey that brightens per frame.
std::vector<std::uint8_t> Picture(int width, int height, int frame) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool bottom = y < height / 4;
            // The grey climbs by 2 per frame and starts over after 100: frame 0 gives 40, frame 59
            // gives 158, frame 99 gives 238, frame 100 gives 40 again. A test that expects rising
            // brightness must therefore stay within 100 frames.
            const auto grey = static_cast<std::uint8_t>(40 + (frame % 100) * 2);
            p[0] = bottom ? 230 : grey;
            p[1] = bottom ? 20 : grey;
            p[2] = bottom ? 20 : grey;
            p[3] = 255;
        }
    }
    return px;
}

// RGBA rows bottom first of a busy, moving picture (a gradient, a box that moves and a pattern
// that changes with the frame), so that the encoder predicts across frames and chooses B frames.
std::vector<std::uint8_t> MovingPicture(int width, int height, int frame) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * 4);
    // The box moves 5 pixels sideways and 3 rows per frame and wraps at the edges; at a width of
    // 320 it is back at the left edge on frame 64.
    const int boxX = (frame * 5) % width, boxY = (frame * 3) % height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool box = x >= boxX && x < boxX + 40 && y >= boxY && y < boxY + 30;
            // The pattern depends on the position and on frame / 7, so it stands still for seven
            // frames and then changes. Nothing depends on earlier calls: frame 20 looks the same
            // whether it opens a segment or sits inside the whole film, which the test of joined
            // segments needs.
            const std::uint32_t hash = (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u) ^
                                       (static_cast<std::uint32_t>(frame / 7) * 83492791u);
            p[0] = box ? 250 : static_cast<std::uint8_t>(x * 255 / width);
            p[1] = box ? 40 : static_cast<std::uint8_t>((y * 255 / height + frame * 2) & 0xff);
            // The mask keeps the pattern between 0 and 63, a texture beneath the stronger red and
            // green.
            p[2] = static_cast<std::uint8_t>((hash >> 8) & 0x3f);
            p[3] = 255;
        }
    }
    return px;
}

// Gives each test a folder of its own and the usual call sequences for encoding and muxing. The
// entry points take no handle, so the encoder, capturer and muxer are state shared by the whole
// process. A sequence has to destroy what it created, or the next CreateEncoder is refused.
class CaptureLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run side by side out of each
        // other's folders. The folder is emptied first in case an earlier run with the same id
        // left files behind.
        folder = fs::temp_directory_path() /
                 ("qv_capturelib_" + std::to_string(::getpid()) + "_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Encodes frames through the entry points in the order the frame capture calls them.
    void Encode(const fs::path& path, int width, int height, int frames, int rate, int bitRate, int keyFrames,
                const std::string& poster = "") {
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // and may report follow-up failures; the first one names the cause.
        ASSERT_GE(native::CreateEncoder(path.c_str(), width, height, rate, bitRate, keyFrames), 0);
        ASSERT_GE(native::StartEncoding(), 0);
        ASSERT_GE(native::CreateCapturer(width, height, 0, rate), 0);
        for (int i = 0; i < frames; ++i) {
            const auto px = Picture(width, height, i);
            native::SetPixelBuffer(px.data(), static_cast<std::int32_t>(px.size()));
            native::DrawFrame();
            // Zero means that the frame was not taken yet, and the call is repeated up to a limit.
            // A negative answer also ends the loop; such a failure has to show in the frame count
            // that StopEncoding returns.
            int tries = 0;
            while (native::EncodeFrames(1) == 0) ASSERT_LT(++tries, 100) << "the encoder never took frame " << i;
        }
        native::DestroyCapturer();
        // The result counts the captured frames; the poster's come on top.
        EXPECT_EQ(native::StopEncoding(poster.c_str()), frames);
        EXPECT_GE(native::DestroyEncoder(), 0);
    }

    // Frames [first, first + count) of the moving picture, as one film of their own.
    void EncodeMoving(const fs::path& path, int width, int height, int first, int count) {
        // Rate, bit rate and key frame distance are fixed here, because films are joined only if
        // they were encoded alike. For the key frames to fall where the whole film has them, first
        // must be a multiple of 10.
        ASSERT_GE(native::CreateEncoder(path.c_str(), width, height, 30, 600000, 10), 0);
        ASSERT_GE(native::StartEncoding(), 0);
        ASSERT_GE(native::CreateCapturer(width, height, 0, 30), 0);
        for (int i = first; i < first + count; ++i) {
            const auto px = MovingPicture(width, height, i);
            native::SetPixelBuffer(px.data(), static_cast<std::int32_t>(px.size()));
            native::DrawFrame();
            int tries = 0;
            while (native::EncodeFrames(1) == 0) ASSERT_LT(++tries, 100) << "the encoder never took frame " << i;
        }
        native::DestroyCapturer();
        EXPECT_EQ(native::StopEncoding(""), count);
        EXPECT_GE(native::DestroyEncoder(), 0);
    }

    // Muxes the video segments (the first the base input) with the sound; the muxer's answer.
    int MuxSegments(const std::vector<fs::path>& segments, const fs::path& sound, const fs::path& out) {
        // Expects at least one segment. The first negative answer is kept in rc and skips the
        // remaining steps, but the muxer is destroyed in either case, so a failed mux does not
        // stand in the way of the next one.
        EXPECT_GE(native::CreateMuxer(), 0);
        int rc = native::AddMuxVideoInput(segments.front().c_str(), 0, 1);
        // The 0 names the input that the segments continue, the base film added just above.
        for (std::size_t i = 1; i < segments.size() && rc >= 0; ++i) rc = native::AddMuxVideoSegment(segments[i].c_str(), 0);
        if (rc >= 0) rc = native::AddMuxAudioInput(sound.c_str(), 0, 0);
        if (rc >= 0) rc = native::StartMuxing(out.c_str());
        native::DestroyMuxer();
        return rc;
    }

    void WriteWav(const fs::path& path, int frames, int rate, int channels) {
        std::vector<std::uint8_t> bytes;
        // Writes the low n bytes of v, lowest first, as WAV wants its numbers.
        const auto put = [&](std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        const auto data = static_cast<std::uint32_t>(frames * channels * 2);
        bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
        // The RIFF size leaves out the first 8 bytes: 36 more header bytes plus the samples. One
        // second of stereo at 44100 Hz has 176400 bytes of samples, so 176436 is written here.
        put(data + 36, 4);
        bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        // The format chunk: its length of 16, format 1 for plain PCM, the channels and the rate;
        // then the bytes per second, the bytes per frame and the bits per sample. Stereo at 44100
        // Hz gives 176400 and 4.
        put(16, 4), put(1, 2), put(static_cast<std::uint32_t>(channels), 2), put(static_cast<std::uint32_t>(rate), 4);
        put(static_cast<std::uint32_t>(rate * channels * 2), 4), put(static_cast<std::uint32_t>(channels * 2), 2), put(16, 2);
        bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
        put(data, 4);
        // A sawtooth, equal in all channels: i / channels is the frame number, and the value
        // climbs from -10000 to 9800 in steps of 200 before it starts over, 441 times a second at
        // 44100 Hz. The cast to 16 bits keeps the two's complement form of the negative values.
        for (int i = 0; i < frames * channels; ++i) put(static_cast<std::uint16_t>((i / channels) % 100 * 200 - 10000), 2);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }

    fs::path folder;
};

TEST_F(CaptureLibrary, ThreeHundredFramesBecomeAnH264FilmAtThirtyFramesPerSecond) {
    const fs::path film = folder / "tempVideo.mp4";
    Encode(film, 1280, 720, 300, 30, 600000, 10);
    const std::string probe = Probe(film, "v:0", "codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames,duration");
    EXPECT_EQ(Field(probe, "codec_name"), "h264") << probe;
    EXPECT_EQ(Field(probe, "pix_fmt"), "yuv420p");
    EXPECT_EQ(Field(probe, "width"), "1280");
    EXPECT_EQ(Field(probe, "height"), "720");
    EXPECT_EQ(Field(probe, "r_frame_rate"), "30/1");
    EXPECT_EQ(Field(probe, "nb_read_frames"), "300");
    // The leading "0" leaves a number unchanged ("010.0" is 10) and turns an empty field into 0,
    // so a missing duration fails the comparison instead of making std::stod throw.
    EXPECT_NEAR(std::stod("0" + Field(probe, "duration")), 10.0, 0.05);

    // A key frame every 10 frames, none in between.
    const std::string keys = Shell("ffprobe -v error -select_streams v:0 -show_entries frame=key_frame -of csv=p=0 " +
                                 Quote(film));
    std::string got, expected;
    std::istringstream flags(keys);
    for (std::string line; std::getline(flags, line);) {
        // Only the first character counts, since ffprobe may add further columns after the flag.
        if (!line.empty()) got += line[0];
    }
    for (int i = 0; i < 300; ++i) expected += (i % 10 == 0 ? '1' : '0');
    EXPECT_EQ(got, expected);

    // Rows arrive bottom first: the red band is at the bottom of the picture.
    const auto rgb = DecodeFrame(film);
    ASSERT_EQ(rgb.size(), 1280u * 720u * 3u);
    // The decoded picture has its top row first, the opposite of what Picture fills in. Row 700
    // lies in the lowest quarter (540 to 719) and must be red; row 100 must show the grey of frame
    // 0, which is 40. The margins allow for the lossy encoding and the change to YUV and back.
    const auto at = [&](int x, int y) { return &rgb[(static_cast<std::size_t>(y) * 1280 + x) * 3]; };
    EXPECT_GT(at(640, 700)[0], 180);
    EXPECT_LT(at(640, 700)[1], 70);
    EXPECT_NEAR(at(640, 100)[0], 40, 12);
    EXPECT_NEAR(at(640, 100)[1], 40, 12);
}

// The mean brightness of every frame of a film, in order.
std::vector<double> Brightness(const fs::path& film) {
    // The filter signalstats reports the mean luma of each picture as YAVG. The path becomes part
    // of a filter expression, so it must not hold characters with a meaning there, such as a colon
    // or a comma.
    const std::string averages = Shell("ffprobe -v error -f lavfi -i " + Quote("movie=" + film.string() + ",signalstats") +
                                       " -show_entries frame_tags=lavfi.signalstats.YAVG -of csv=p=0");
    std::istringstream lines(averages);
    std::vector<double> brightness;
    for (std::string line; std::getline(lines, line);) {
        // Lines that do not start with a digit are passed over. A frame without a value therefore
        // shows as a list that is too short, which is why callers compare the size before they
        // compare neighbours.
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) brightness.push_back(std::stod(line));
    }
    return brightness;
}

TEST_F(CaptureLibrary, FramesKeepTheirOrderThroughTheEncoder) {
    // Each frame is brighter than the one before, so a frame out of place shows in the film's
    // brightness per frame.
    const fs::path film = folder / "tempVideo.mp4";
    // Neighbouring frames differ by two grey levels over three quarters of the picture, about 1.5
    // in the mean. The bit rate is higher than in the other films here, so that so small a step is
    // not lost in the encoding.
    Encode(film, 320, 180, 60, 30, 2000000, 10);
    const std::vector<double> brightness = Brightness(film);
    ASSERT_EQ(brightness.size(), 60u);
    for (std::size_t i = 1; i < brightness.size(); ++i) EXPECT_GT(brightness[i], brightness[i - 1]) << "frame " << i;
}

// A frame lent to the encoder: its bytes stay alive here, the release is counted.
struct Loan {
    std::vector<std::uint8_t> pixels;
    // Atomic because the release need not come on the thread that lent the frame.
    std::atomic<int> released{0};
    // The pointer is the last argument of LendPixelBuffer, handed back unchanged. Counting instead
    // of setting a flag makes a second release visible.
    static void GiveBack(void* loan) { ++static_cast<Loan*>(loan)->released; }
    // Lends the address of the pixels and of this object, so neither may move or go away until the
    // release has been counted.
    void Lend() { native::LendPixelBuffer(pixels.data(), static_cast<std::int32_t>(pixels.size()), &Loan::GiveBack, this); }
};

TEST_F(CaptureLibrary, LentFramesAreEncodedWhereTheyAreAndEachIsGivenBackOnce) {
    constexpr int W = 320, H = 180, FRAMES = 40;
    const fs::path film = folder / "tempVideo.mp4";
    // Held by pointer so that the loans keep their addresses while the vector grows.
    std::vector<std::unique_ptr<Loan>> loans;
    ASSERT_GE(native::CreateEncoder(film.c_str(), W, H, 30, 2000000, 10), 0);
    ASSERT_GE(native::StartEncoding(), 0);
    ASSERT_GE(native::CreateCapturer(W, H, 0, 30), 0);
    for (int i = 0; i < FRAMES; ++i) {
        loans.push_back(std::make_unique<Loan>());
        loans.back()->pixels = Picture(W, H, i);
        loans.back()->Lend();
        native::DrawFrame();
        int tries = 0;
        while (native::EncodeFrames(1) == 0) ASSERT_LT(++tries, 100) << "the encoder never took frame " << i;
    }
    native::DestroyCapturer();
    EXPECT_EQ(native::StopEncoding(""), FRAMES);
    EXPECT_GE(native::DestroyEncoder(), 0);
    // Checked only after DestroyEncoder: by then each loan must be back, while the test leaves
    // open how long the encoder keeps a frame before that.
    for (int i = 0; i < FRAMES; ++i) EXPECT_EQ(loans[static_cast<std::size_t>(i)]->released.load(), 1) << "frame " << i;
    const std::vector<double> brightness = Brightness(film);
    ASSERT_EQ(brightness.size(), static_cast<std::size_t>(FRAMES));
    for (std::size_t i = 1; i < brightness.size(); ++i) EXPECT_GT(brightness[i], brightness[i - 1]) << "frame " << i;
}

TEST_F(CaptureLibrary, ALentFrameThatIsNotEncodedIsGivenBackToo) {
    constexpr int W = 64, H = 48;
    // One way for a loan to end without being encoded. The step in after is what must bring the
    // frame back; where it is empty, the lend itself has to refuse the frame and return it.
    struct Case {
        const char* what;
        bool encoder;
        std::int32_t bytes;  // 0: the frame's own size
        std::function<void()> after;
    };
    const std::vector<Case> cases = {
        {"no encoder", false, 0, [] {}},
        {"wrong size", true, 100, [] {}},
        {"dropped", true, 0, [] { native::SetPixelBuffer(nullptr, 0); }},
        {"copied over", true, 0, [] {
             const auto px = Picture(W, H, 1);
             native::SetPixelBuffer(px.data(), static_cast<std::int32_t>(px.size()));
         }},
        {"capturer destroyed after the draw", true, 0, [] {
             native::DrawFrame();
             native::DestroyCapturer();
         }},
        {"encoder destroyed", true, 0, [] {
             native::StopEncoding("");
             native::DestroyEncoder();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without an encoder there is no capturer either, so the lend meets a library with nothing
        // set up.
        if (c.encoder) {
            ASSERT_GE(native::CreateEncoder((folder / "lent.mp4").c_str(), W, H, 30, 600000, 10), 0);
            ASSERT_GE(native::StartEncoding(), 0);
            ASSERT_GE(native::CreateCapturer(W, H, 0, 30), 0);
        }
        // Declared inside the loop and alive until after the destroy calls below, because the
        // library may hold its address up to then.
        Loan loan;
        loan.pixels = Picture(W, H, 0);
        // The right size is 64 * 48 * 4 = 12288 bytes; the case with 100 must be turned down
        // although the pixels behind it are complete.
        native::LendPixelBuffer(loan.pixels.data(), c.bytes ? c.bytes : static_cast<std::int32_t>(loan.pixels.size()),
                                &Loan::GiveBack, &loan);
        c.after();
        // Looked at before the cleanup, so that the release has to come from the case's own step
        // and not from the destroy calls that follow.
        EXPECT_EQ(loan.released.load(), 1);
        // Some cases have already destroyed these, so the answers are not checked: DestroyEncoder,
        // for one, answers negative when there is no encoder. The count must still be 1
        // afterwards, which rules out a second release during the cleanup.
        native::DestroyCapturer();
        native::StopEncoding("");
        native::DestroyEncoder();
        EXPECT_EQ(loan.released.load(), 1) << "given back once only";
    }
    // A lend that replaces another gives the first back at once.
    ASSERT_GE(native::CreateEncoder((folder / "lent.mp4").c_str(), W, H, 30, 600000, 10), 0);
    native::StartEncoding();
    native::CreateCapturer(W, H, 0, 30);
    Loan first, second;
    first.pixels = second.pixels = Picture(W, H, 0);
    first.Lend();
    second.Lend();
    EXPECT_EQ(first.released.load(), 1);
    // The second frame is still on loan here; it was never drawn, and the teardown below has to
    // return it.
    EXPECT_EQ(second.released.load(), 0);
    native::DestroyCapturer();
    native::StopEncoding("");
    native::DestroyEncoder();
    EXPECT_EQ(second.released.load(), 1);
}

TEST_F(CaptureLibrary, ThePosterIsAppendedWithContinuousTimestamps) {
    const fs::path poster = folder / "poster.mp4";
    Encode(poster, 320, 180, 15, 30, 400000, 10);
    const fs::path film = folder / "tempVideo.mp4";
    // 30 frames of its own and 15 from the poster make 45, or 1.5 seconds at 30 frames per second.
    // The poster was encoded with the same size, rate and bit rate.
    Encode(film, 320, 180, 30, 30, 400000, 10, poster.string());
    const std::string probe = Probe(film, "v:0", "nb_read_frames,duration");
    EXPECT_EQ(Field(probe, "nb_read_frames"), "45") << probe;
    EXPECT_NEAR(std::stod("0" + Field(probe, "duration")), 1.5, 0.05);
    const std::string times =
        Shell("ffprobe -v error -select_streams v:0 -show_entries frame=pts -of csv=p=0 " + Quote(film));
    std::istringstream lines(times);
    std::vector<long> pts;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) pts.push_back(std::stol(line));
    }
    ASSERT_EQ(pts.size(), 45u);
    // Each step must equal the first one. A gap or an overlap where the poster begins would show
    // at frame 30.
    for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_EQ(pts[i] - pts[i - 1], pts[1] - pts[0]) << "frame " << i;
}

TEST_F(CaptureLibrary, AMissingPosterStillFinishesTheFilm) {
    const fs::path film = folder / "tempVideo.mp4";
    // The helper expects StopEncoding to return 12, so a poster that cannot be found must not turn
    // the result into a failure.
    Encode(film, 64, 48, 12, 30, 400000, 10, (folder / "none.mp4").string());
    EXPECT_EQ(Field(Probe(film, "v:0", "nb_read_frames"), "nb_read_frames"), "12");
}

TEST_F(CaptureLibrary, AnAnimatedImageLoopsAtTheFrameDelay) {
    const fs::path gif = folder / "quorvane.gif";
    // The calls are the same as for a film; the ending of the path makes it a GIF. GIF delays
    // count in hundredths of a second, and 20 frames per second come to exactly 5 of them, so the
    // durations can be compared almost without a margin.
    Encode(gif, 64, 48, 20, 20, 600000, 5);
    const std::string probe = Probe(gif, "v:0", "codec_name,width,height,nb_read_frames");
    EXPECT_EQ(Field(probe, "codec_name"), "gif") << probe;
    EXPECT_EQ(Field(probe, "width"), "64");
    EXPECT_EQ(Field(probe, "height"), "48");
    EXPECT_EQ(Field(probe, "nb_read_frames"), "20");
    const std::string durations =
        Shell("ffprobe -v error -select_streams v:0 -show_entries packet=duration_time -of csv=p=0 " + Quote(gif));
    std::istringstream lines(durations);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_NEAR(std::stod(line), 0.05, 1e-6);
    EXPECT_EQ(count, 20);
    // The loop is stored in an application block marked NETSCAPE2.0; without it a viewer plays the
    // animation once.
    const auto bytes = ReadBytes(gif);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("NETSCAPE2.0"), std::string::npos) << "loops forever";

    const auto rgb = DecodeFrame(gif);
    ASSERT_EQ(rgb.size(), 64u * 48u * 3u);
    // Row 47 is the last of 48 and lies in the red band, row 2 in the grey. The margin of 10
    // covers the limited palette of a GIF.
    const std::uint8_t* bottom = &rgb[(47u * 64u + 32u) * 3u];
    const std::uint8_t* top = &rgb[(2u * 64u + 32u) * 3u];
    EXPECT_NEAR(bottom[0], 230, 10);
    EXPECT_NEAR(bottom[1], 20, 10);
    EXPECT_NEAR(top[0], 40, 10);
}

TEST_F(CaptureLibrary, TheMuxerAddsTheSoundAsAacCutAtTheFilmsEnd) {
    const fs::path video = folder / "tempVideo.mp4";
    Encode(video, 320, 180, 60, 30, 400000, 10);
    struct Case {
        const char* name;
        int wavFrames;
        double expected;
    };
    // The film lasts 60 / 30 = 2 seconds. Three seconds of sound are cut to 2.0, while one second
    // stays 1.0 and leaves the film at its full 60 frames: the picture sets the end, not the
    // sound.
    for (const Case& c : {Case{"longer.wav", 44100 * 3, 2.0}, Case{"shorter.wav", 44100, 1.0}}) {
        const fs::path wav = folder / c.name;
        WriteWav(wav, c.wavFrames, 44100, 2);
        const fs::path out = folder / (std::string(c.name) + ".mp4");
        ASSERT_GE(native::CreateMuxer(), 0);
        EXPECT_GE(native::AddMuxVideoInput(video.c_str(), 0, 1), 0);
        EXPECT_GE(native::AddMuxAudioInput(wav.c_str(), 0, 0), 0);
        EXPECT_GE(native::StartMuxing(out.c_str()), 0);
        EXPECT_GE(native::DestroyMuxer(), 0);
        const std::string v = Probe(out, "v:0", "codec_name,nb_read_frames");
        EXPECT_EQ(Field(v, "codec_name"), "h264") << c.name;
        EXPECT_EQ(Field(v, "nb_read_frames"), "60");
        const std::string a = Probe(out, "a:0", "codec_name,sample_rate,channels,duration");
        EXPECT_EQ(Field(a, "codec_name"), "aac") << c.name << "\n" << a;
        EXPECT_EQ(Field(a, "sample_rate"), "44100");
        EXPECT_EQ(Field(a, "channels"), "2");
        EXPECT_NEAR(std::stod("0" + Field(a, "duration")), c.expected, 0.05) << c.name;
        EXPECT_FALSE(fs::exists(out.string() + ".part.mp4"));
    }
}

// The film's sound packets, one line of sizes and checksums per packet.
std::string SoundPackets(const fs::path& film) {
    // With the stream copied, the checksums are taken over the encoded packets and not over
    // decoded sound. Equal text therefore means the same AAC data with the same timing.
    return Shell("ffmpeg -v error -i " + Quote(film) + " -map 0:a:0 -c copy -f framemd5 -");
}

TEST_F(CaptureLibrary, SoundEncodedAheadGivesTheSamePacketsAndAStaleOneIsNotTaken) {
    const fs::path video = folder / "tempVideo.mp4";
    Encode(video, 320, 180, 60, 30, 400000, 10);
    const fs::path wav = folder / "sound.wav";
    WriteWav(wav, 44100 * 3, 44100, 2);
    const auto mux = [&](const std::string& name) {
        const fs::path out = folder / name;
        EXPECT_GE(MuxSegments({video}, wav, out), 0) << name;
        return SoundPackets(out);
    };
    const std::string fresh = mux("fresh.mp4");
    // Packet lines begin with the stream's number, 0. Without this check, two muxes that both
    // failed to give any sound would compare as equal.
    ASSERT_NE(fresh.find("0,"), std::string::npos) << fresh;

    struct Case {
        const char* name;
        double expectedSeconds;  // what the film was expected to last when the sound was prepared
    };
    // As expected; a little longer (the rest is encoded at the mux); so much longer that the cut
    // falls in what was prepared (encoded afresh).
    for (const Case& c : {Case{"ahead.mp4", 2.0}, Case{"ahead-longer.mp4", 3.0}, Case{"ahead-too-far.mp4", 4.0}}) {
        // The film lasts 2 seconds in each case; only the length announced beforehand changes, and
        // the packets must not show it.
        ASSERT_EQ(native::PrepareMuxAudio(wav.c_str(), c.expectedSeconds), 0) << c.name;
        EXPECT_EQ(mux(c.name), fresh) << c.name;
    }

    // Prepared, then the file is written again with another sound of the same size.
    ASSERT_EQ(native::PrepareMuxAudio(wav.c_str(), 2.0), 0);
    {
        // Opened for reading and writing, so the file is not emptied and keeps its size. The new
        // bytes start 4000 bytes, or 1000 stereo frames, after the header and cover 10000 frames,
        // about 0.23 seconds that lie well inside the 2-second film.
        std::fstream f(wav, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(44 + 4000);
        const std::string other(40000, '\x20');
        f.write(other.data(), static_cast<std::streamsize>(other.size()));
    }
    // The size is unchanged, so the time is moved by two whole seconds; on a file system with
    // coarse timestamps the rewrite alone might keep the old one.
    fs::last_write_time(wav, fs::last_write_time(wav) + std::chrono::seconds(2));
    const std::string changed = mux("changed.mp4");
    EXPECT_NE(changed, fresh);
    EXPECT_EQ(mux("changed-again.mp4"), changed) << "the second mux encodes the file as it is now";

    EXPECT_LT(native::PrepareMuxAudio((folder / "missing.wav").c_str(), 2.0), 0);
}

// Every decoded picture of the film's video, one after the other, as RGB24.
std::string DecodeAll(const fs::path& film) {
    // The string carries raw bytes, zeros included, and has to be measured by its size. A picture
    // of 320 x 180 takes 172800 bytes.
    return Shell("ffmpeg -v error -i " + Quote(film) + " -map 0:v:0 -f rawvideo -pix_fmt rgb24 -");
}

TEST_F(CaptureLibrary, AFilmEncodedInSegmentsAndJoinedDecodesToTheSamePicturesAsInOnePiece) {
    constexpr int W = 320, H = 180, FRAMES = 90;
    const fs::path sound = folder / "sound.wav";
    WriteWav(sound, 44100 * 3, 44100, 2);
    const fs::path whole = folder / "whole.mp4";
    EncodeMoving(whole, W, H, 0, FRAMES);
    const fs::path onePiece = folder / "one-piece.mp4";
    ASSERT_GE(MuxSegments({whole}, sound, onePiece), 0);

    // Segments of unequal lengths, each starting on a key frame of the whole film.
    std::vector<fs::path> parts;
    // Gives segments of 20, 40 and 30 frames. The starts are multiples of the key frame distance
    // of 10; a start at 25 would put key frames at 25 and 35, where the whole film has none.
    const int starts[] = {0, 20, 60, FRAMES};
    for (int i = 0; i + 1 < 4; ++i) {
        parts.push_back(folder / ("segment" + std::to_string(i) + ".mp4"));
        // Passes the segment's place in the film, so its pictures are the very ones the whole film
        // has there.
        EncodeMoving(parts.back(), W, H, starts[i], starts[i + 1] - starts[i]);
    }
    const fs::path joined = folder / "joined.mp4";
    ASSERT_GE(MuxSegments(parts, sound, joined), 0);

    const std::string a = DecodeAll(onePiece), b = DecodeAll(joined);
    ASSERT_EQ(a.size(), static_cast<std::size_t>(W) * H * 3 * FRAMES);
    ASSERT_EQ(b.size(), a.size());
    for (int f = 0; f < FRAMES; ++f) {
        const std::size_t size = static_cast<std::size_t>(W) * H * 3;
        // Compared picture by picture: frame f starts at f * 172800, and the first difference ends
        // the test with its frame number instead of printing megabytes of pixels.
        ASSERT_EQ(a.compare(f * size, size, b, f * size, size), 0) << "frame " << f << " differs";
    }

    const std::string v = Probe(joined, "v:0", "nb_read_frames,duration");
    EXPECT_EQ(Field(v, "nb_read_frames"), std::to_string(FRAMES));
    EXPECT_NEAR(std::stod("0" + Field(v, "duration")), 3.0, 0.05);
    // Key frames every ten frames, as in the film in one piece, the joins among them.
    // A key frame's line may carry its side data after a comma, and lines of its own.
    std::string keys;
    std::istringstream keyLines(Shell("ffprobe -v error -select_streams v:0 -show_entries frame=key_frame -of csv=p=0 " + Quote(joined)));
    for (std::string line; std::getline(keyLines, line);) {
        if (!line.empty() && (line[0] == '0' || line[0] == '1')) keys += line.substr(0, 1) + "\n";
    }
    std::string expected;
    for (int f = 0; f < FRAMES; ++f) expected += (f % 10 == 0 ? "1\n" : "0\n");
    EXPECT_EQ(keys, expected);
    // Packets are listed in the order they are stored, which differs from the order of display
    // once there are B frames. Equal text thus covers the stored order as well as the times.
    const std::string times = Shell("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 " + Quote(joined));
    EXPECT_EQ(times, Shell("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 " + Quote(onePiece)))
        << "the same timestamps, continuous over the joins";
    const std::string audio = Probe(joined, "a:0", "codec_name,duration");
    EXPECT_EQ(Field(audio, "codec_name"), "aac");
    EXPECT_NEAR(std::stod("0" + Field(audio, "duration")), 3.0, 0.05);
}

TEST_F(CaptureLibrary, SegmentsThatAreNotEncodedAlikeAreNotJoined) {
    const fs::path sound = folder / "sound.wav";
    WriteWav(sound, 44100, 44100, 2);
    const fs::path first = folder / "first.mp4", other = folder / "other.mp4", damaged = folder / "damaged.mp4";
    EncodeMoving(first, 320, 180, 0, 20);
    // Good in itself but of another picture size, so it cannot continue the first film.
    EncodeMoving(other, 160, 96, 20, 20);
    {
        std::ofstream out(damaged, std::ios::binary);
        out << "not a film at all";
    }
    // The first segment is sound in each pass, so the failure must come from the second. The
    // output name is reused, and a file left by one pass would also show in the next.
    for (const fs::path& second : {other, damaged, folder / "missing.mp4"}) {
        SCOPED_TRACE(second.string());
        const fs::path out = folder / "joined.mp4";
        EXPECT_LT(MuxSegments({first, second}, sound, out), 0);
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(out.string() + ".part.mp4"));
    }
    ASSERT_GE(native::CreateMuxer(), 0);
    // The muxer exists but has no inputs yet, so the number 3 refers to nothing.
    EXPECT_LT(native::AddMuxVideoSegment(first.c_str(), 3), 0) << "a segment of an input never added";
    native::DestroyMuxer();
}

TEST_F(CaptureLibrary, AMuxWithoutItsVideoWritesNothing) {
    const fs::path wav = folder / "sound.wav";
    WriteWav(wav, 4410, 44100, 2);
    const fs::path out = folder / "film.mp4";
    ASSERT_GE(native::CreateMuxer(), 0);
    // The answers of the two Add calls are not checked; what counts is that StartMuxing refuses
    // and leaves no file, whichever step notices the missing film.
    native::AddMuxVideoInput((folder / "missing.mp4").c_str(), 0, 1);
    native::AddMuxAudioInput(wav.c_str(), 0, 0);
    EXPECT_LT(native::StartMuxing(out.c_str()), 0);
    native::DestroyMuxer();
    EXPECT_FALSE(fs::exists(out));
    EXPECT_LT(native::StartMuxing(out.c_str()), 0) << "no muxer after DestroyMuxer";
}

TEST_F(CaptureLibrary, AnyAudioBecomesA44100HzWav) {
    const fs::path ogg = folder / "voice.ogg";
    // One second of a mono tone at 22050 Hz. Both the rate and, for the stereo case, the number of
    // channels have to change on the way to the WAV.
    qv::tools::WriteOggVorbis(ogg.string(), qv::tools::SineWave(22050, 1, 22050, 440.0f, 0.5f),
                              {.channels = 1, .sampleRate = 22050});
    struct Case {
        bool mono;
        int channels;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 2}}) {
        const fs::path wav = folder / (c.mono ? "mono.wav" : "stereo.wav");
        const int frames = native::ConvertAudioToWav(ogg.c_str(), wav.c_str(), c.mono ? 1 : 0);
        // As many frames as FFmpeg's own decoder makes of the file at 44100 Hz.
        const auto reference =
            static_cast<int>(Shell("ffmpeg -v error -i " + Quote(ogg) + " -f s16le -ac 1 -ar 44100 -").size() / 2);
        // Guards the comparison: if ffmpeg gave nothing, the reference would be 0, and a converter
        // that wrote nothing would agree with it. One second should give about 44100 frames.
        EXPECT_GT(reference, 40000);
        // The reference is decoded to mono, so two bytes make one frame in both cases. A few
        // frames of difference are allowed, as resamplers may end the sound slightly differently.
        EXPECT_NEAR(frames, reference, 4);
        const auto bytes = ReadBytes(wav);
        ASSERT_GE(bytes.size(), 44u);
        // Reads four bytes, lowest first. The top byte is made unsigned before the shift, since a
        // value of 128 or more shifted by 24 does not fit a signed int.
        const auto u32 = [&](std::size_t at) {
            return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
        };
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        // The header is checked at its fixed places: the RIFF size at 4, channels at 22, rate at
        // 24, bytes per second at 28, bits at 34, the data size at 40. Channels and bits are
        // 16-bit fields whose low byte is enough for such small values.
        EXPECT_EQ(u32(4), bytes.size() - 8);
        EXPECT_EQ(bytes[22], c.channels);
        EXPECT_EQ(u32(24), 44100u);
        EXPECT_EQ(u32(28), 44100u * 2u * static_cast<std::uint32_t>(c.channels));
        EXPECT_EQ(bytes[34], 16);
        EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
        EXPECT_EQ(u32(40), bytes.size() - 44);
        // Ties the returned frame count to the file: 44100 stereo frames would mean 176400 bytes
        // of samples.
        EXPECT_EQ(u32(40), static_cast<std::uint32_t>(frames * c.channels * 2));
        const std::string probe = Probe(wav, "a:0", "codec_name,sample_rate,channels");
        EXPECT_EQ(Field(probe, "codec_name"), "pcm_s16le");
        EXPECT_EQ(Field(probe, "channels"), std::to_string(c.channels));
    }
}

TEST_F(CaptureLibrary, ConvertingWhatIsNoAudioFailsAndLeavesNoFile) {
    const fs::path junk = folder / "junk.mp3";
    std::ofstream(junk, std::ios::binary) << std::string(5000, '\x5a');
    const fs::path empty = folder / "empty.wav";
    std::ofstream(empty, std::ios::binary).flush();
    const fs::path out = folder / "out.wav";
    // An earlier result is already in place, and a failed conversion must neither overwrite nor
    // remove it.
    std::ofstream(out) << "the old recording";
    for (const fs::path& input : {junk, empty, folder / "missing.ogg"}) {
        EXPECT_LT(native::ConvertAudioToWav(input.c_str(), out.c_str(), 1), 0) << input;
        EXPECT_EQ(ReadBytes(out).size(), std::string("the old recording").size()) << "the old file stays";
        EXPECT_FALSE(fs::exists(out.string() + ".part"));
    }
    EXPECT_LT(native::ConvertAudioToWav(nullptr, out.c_str(), 0), 0);
}

TEST_F(CaptureLibrary, TruncatedInputsGiveWhatTheyHoldOrAClearFailure) {
    const fs::path ogg = folder / "voice.ogg";
    // Five seconds, so that half the file lies well past the codec's headers.
    qv::tools::WriteOggVorbis(ogg.string(), qv::tools::SineWave(5 * 44100, 2, 44100, 440.0f, 0.5f), {});
    const fs::path video = folder / "film.mp4";
    Encode(video, 64, 48, 30, 30, 400000, 10);
    for (const fs::path& whole : {ogg, video}) {
        const auto bytes = ReadBytes(whole);
        const fs::path cut = folder / ("cut_" + whole.filename().string());
        // Writes the first half of the bytes, as an interrupted copy would leave them.
        std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size() / 2));
        const fs::path wav = folder / "cut.wav";
        const int frames = native::ConvertAudioToWav(cut.c_str(), wav.c_str(), 0);
        if (whole == ogg) {
            // The bounds are wide because half the bytes of a compressed file need not hold
            // exactly half of the five seconds.
            EXPECT_GT(frames, 44100) << "the first half of the sound is kept";
            EXPECT_LT(frames, 4 * 44100);
            // 44 header bytes and 4 bytes per stereo frame: the file must match the number of
            // frames that were really kept.
            EXPECT_EQ(ReadBytes(wav).size(), 44u + static_cast<std::size_t>(frames) * 4u);
        } else {
            EXPECT_LT(frames, 0) << "a film without sound has nothing to convert";
            ASSERT_GE(native::CreateMuxer(), 0);
            native::AddMuxVideoInput(cut.c_str(), 0, 1);
            const fs::path out = folder / "muxed.mp4";
            // The test leaves open whether half a film can still be muxed. It only demands that
            // the answer and the file agree, so the result is compared after the muxer is gone.
            const int rc = native::StartMuxing(out.c_str());
            native::DestroyMuxer();
            EXPECT_EQ(rc >= 0, fs::exists(out)) << "a failed mux leaves no file";
        }
    }
}

TEST_F(CaptureLibrary, OnlyOneEncoderAtATimeAndBadSizesAreRefused) {
    // No width, a width far too large and no path at all. The three refusals must also leave the
    // encoder's place free, or the good call after them would fail.
    EXPECT_LT(native::CreateEncoder((folder / "a.mp4").c_str(), 0, 720, 30, 600000, 10), 0);
    EXPECT_LT(native::CreateEncoder((folder / "a.mp4").c_str(), 100000, 720, 30, 600000, 10), 0);
    EXPECT_LT(native::CreateEncoder(nullptr, 64, 48, 30, 600000, 10), 0);
    ASSERT_GE(native::CreateEncoder((folder / "a.mp4").c_str(), 64, 48, 30, 600000, 10), 0);
    EXPECT_LT(native::CreateEncoder((folder / "b.mp4").c_str(), 64, 48, 30, 600000, 10), 0);
    // A wrong byte count is not taken as a frame.
    native::StartEncoding();
    native::CreateCapturer(64, 48, 0, 30);
    std::vector<std::uint8_t> shortFrame(100, 0);
    native::SetPixelBuffer(shortFrame.data(), 100);
    native::DrawFrame();
    // Zero would mean "try again", and a caller that repeats the call, as Encode does, would wait
    // for a frame that is never taken. The refused frame must not be counted by StopEncoding
    // either.
    EXPECT_NE(native::EncodeFrames(1), 0);
    native::DestroyCapturer();
    EXPECT_EQ(native::StopEncoding(""), 0);
    EXPECT_GE(native::DestroyEncoder(), 0);
    // There is nothing left to destroy, and the second call has to say so.
    EXPECT_LT(native::DestroyEncoder(), 0);
    ASSERT_GE(native::CreateEncoder((folder / "b.mp4").c_str(), 64, 48, 30, 600000, 10), 0) << "free again";
    native::StopEncoding("");
    native::DestroyEncoder();
}

} // namespace
