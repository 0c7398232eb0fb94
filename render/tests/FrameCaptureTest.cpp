// Frame capture, muxing and the watermark against real files: a film of rendered frames with the
// mixed-down sound, checked by FFmpeg's tools, an animated image taken through the texture handle
// alone, the encoder's time-out and the clean-up of cancelled recordings.
#include "RenderStage.h"

#include "native/tests/MediaProbe.h"
#include "render/AndroidScreenCapture.h"
#include "render/AudioConverter.h"
#include "render/AudioGenerator.h"
#include "render/OSXScreenCapture.h"
#include "render/WinScreenCapture.h"
#include "render/iOSScreenCapture.h"
#include "render/Muxer.h"
#include "render/Watermark.h"

#include "host/files/FilePaths.h"

#include "engine/AudioClip.h"
#include "engine/Canvas.h"
#include "engine/ImageWidget.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Widget.h"

#include <chrono>
#include <functional>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>
#include <unistd.h>

namespace qv {
namespace {

using namespace rendertest;
using namespace native::mediaprobe;

// Records films and animated images through the capture classes into a fresh folder and inspects
// the results with probe and decode helpers. A capture is initialised, started, given frames that
// EndCaptureFrame closes one by one, and stopped by a routine that the tests step until it ends; a
// Muxer joins the finished picture with the sound file. Some tests render a real scene through a
// Stage, others push raw pixels or use an encoder that refuses frames. The two file paths belong
// to the whole process, so SetUp points them at the folder and TearDown clears them.
class FrameCapture : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("qv_framecapture_" + std::to_string(::getpid()) + "_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Both paths lead to the same folder, so the bare names given to the captures, such as
        // tempVideo.mp4, are found directly inside it.
        FilePaths::SetPersistentDataPath(folder.string());
        FilePaths::SetTemporaryCachePath(folder.string());
    }
    void TearDown() override {
        FilePaths::SetPersistentDataPath("");
        FilePaths::SetTemporaryCachePath("");
        fs::remove_all(folder);
    }

    // Capture renderer at the size, recording, its cold start over.
    static void StartRecording(Stage& stage, int width, int height) {
        stage.AddCapture();
        stage.RunPreview(160, 90, 1);
        stage.capture->Initialize(width, height);
        stage.Step(2);
        stage.capture->TogglePreview(true);
        stage.capture->StartCapturing();
        stage.Step();
    }

    // The routine moves on as the stage is stepped, and the short sleep leaves the encoder's
    // threads time to work. A routine still running after 30 seconds is reported as a failure, and
    // the caller goes on.
    static void RunToEnd(engine::Component& owner, engine::Routine routine, Stage& stage) {
        auto handle = owner.StartRoutine(std::move(routine));
        // The encoder works on its own threads: bound the wait by the clock, not by a count of frames.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (owner.IsRoutineRunning(handle) && std::chrono::steady_clock::now() < deadline) {
            stage.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(owner.IsRoutineRunning(handle)) << "the routine did not end";
    }

    fs::path folder;
};

TEST_F(FrameCapture, ThreeHundredRenderedFramesAndTheMixedSoundBecomeOneFilm) {
    QV_REQUIRE_GL();
    Stage stage;
    LitSet set(stage);
    Watermark* watermark = Watermark::CreateIn(stage.scene);
    StartRecording(stage, 1280, 720);
    // The mark's size follows the renderer's, so the renderer is handed over after StartRecording
    // has set it to 1280 x 720.
    watermark->SetRenderer(stage.capture);
    watermark->SetActive(true);
    ASSERT_NE(watermark->Image(), nullptr);
    EXPECT_EQ(watermark->Image()->Size(), engine::Vector2(100, 100)) << "landscape films get the large mark";
    ASSERT_NE(watermark->Image()->Sprite(), nullptr);

    // Ten seconds of sound: a 440 Hz tone for the whole film.
    auto tone = engine::AudioClip::Create("tone", 44100, 1, 44100, false);
    // The clip holds 44100 samples at 44100 Hz, which is one second with 440 whole periods, so its
    // end meets its start if it is repeated. The curve below spans 0 to 10000 ms.
    std::vector<float> data(44100);
    for (int n = 0; n < 44100; ++n) data[static_cast<std::size_t>(n)] = 0.3f * std::sin(2.0f * std::numbers::pi_v<float> * 440.0f * n / 44100.0f);
    tone->SetData(data, 0);
    std::vector<std::shared_ptr<AudioCurve>> curves{
        std::make_shared<AudioCurve>(0.0f, 10000.0f, 44100, 1.0f, 1.0f, false, false, false, [tone] { return tone; })};
    AudioGenerator* generator = stage.previewObject->AddComponent<AudioGenerator>();
    generator->GenerateAudio(10000, "tempAudio.wav", curves);

    // The second name is that of the file the generator has just written. Constructing a capture
    // deletes an old picture but leaves the sound, so this order does not lose the mix.
    AndroidScreenCapture capture("tempVideo.mp4", "tempAudio.wav");
    // The size is read from the renderer, so the encoder and the texture agree on it.
    capture.InitCapturer(stage.capture->Width(), stage.capture->Height(), ScreenCaptureBase::FILM_FRAME_RATE,
                         ScreenCaptureBase::FILM_BIT_RATE, ScreenCaptureBase::FILM_KEY_FRAME_INTERVAL);
    capture.SetRenderTexture(stage.capture);
    capture.StartCapturing();
    engine::Object* box = stage.scene.Find("Box");
    ASSERT_NE(box, nullptr);
    for (int frame = 0; frame < 300; ++frame) {
        // Turning the box by 1.5 degrees a frame makes the frames differ. 300 frames at 30 a
        // second last 10 seconds, as long as the sound.
        box->GetTransform().SetEulerAngles({0, 30.0f + frame * 1.5f, 0});
        capture.BeginCaptureFrame();
        // The step renders the picture that the calls after it hand to the encoder, so it has to
        // stand between BeginCaptureFrame and CaptureFrame.
        stage.Step();
        ASSERT_TRUE(capture.ReadyForNewFrame());
        capture.CaptureFrame();
        capture.EndCaptureFrame();
    }
    // The muxer reads the picture file, so the stopping routine must have ended before the file is
    // added.
    RunToEnd(*stage.preview, capture.StopCapturing(true), stage);
    EXPECT_TRUE(capture.EncoderFinished());
    ASSERT_TRUE(fs::exists(capture.VideoFilePath()));

    const fs::path film = folder / "untitled_video.mp4";
    Muxer muxer;
    muxer.AddVideoFile(0, capture.VideoFilePath());
    muxer.AddAudioFile(0, capture.AudioFilePath());
    ASSERT_TRUE(muxer.IsValid());
    RunToEnd(*stage.preview, muxer.Start(film.string()), stage);

    const std::string video = Probe(film, "v:0", "codec_name,width,height,r_frame_rate,nb_read_frames");
    EXPECT_EQ(Field(video, "codec_name"), "h264") << video;
    EXPECT_EQ(Field(video, "width"), "1280");
    EXPECT_EQ(Field(video, "height"), "720");
    EXPECT_EQ(Field(video, "r_frame_rate"), "30/1");
    EXPECT_EQ(Field(video, "nb_read_frames"), "300");
    const std::string audio = Probe(film, "a:0", "codec_name,sample_rate,channels,duration");
    EXPECT_EQ(Field(audio, "codec_name"), "aac") << audio;
    EXPECT_EQ(Field(audio, "channels"), "2");
    // The leading 0 makes an empty field read as 0 where stod would throw, and it leaves a value
    // such as 10.0 unchanged.
    EXPECT_NEAR(std::stod("0" + Field(audio, "duration")), 10.0, 0.05) << "the WAV's length";

    // A frame from the middle: the scene, and the white ring of the watermark's initial bottom right.
    const auto rgb = DecodeFrame(film, 5.0);
    ASSERT_EQ(rgb.size(), 1280u * 720u * 3u);
    // Rows run from the top with 3 bytes a pixel and no padding: x 1193 in row 644 starts at (644
    // x 1280 + 1193) x 3 = 2476539.
    const auto pixel = [&](int x, int yFromTop) { return &rgb[(static_cast<std::size_t>(yFromTop) * 1280 + x) * 3]; };
    // The points are fixed for a mark of 100 pixels in its initial place, so another default
    // position or size would move what they hit.
    const std::uint8_t* mark = pixel(1193, 644);
    EXPECT_GT(mark[0], 200);
    EXPECT_GT(mark[1], 200);
    EXPECT_GT(mark[2], 200) << "white over a scene without white there";
    const std::uint8_t* beside = pixel(1100, 654);
    EXPECT_LT(beside[2], 120) << "outside the mark the dark floor shows";
    // The badge is compared with the point beside it, so the check does not hang on the exact
    // shade of the floor.
    const std::uint8_t* badge = pixel(1176, 616);
    EXPECT_LT(badge[0] + badge[1] + badge[2], beside[0] + beside[1] + beside[2]) << "the badge darkens the frame";
}

TEST_F(FrameCapture, AnAnimatedImageIsTakenThroughTheTextureHandleAlone) {
    QV_REQUIRE_GL();
    Stage stage;
    LitSet set(stage);
    StartRecording(stage, 256, 144);
    AndroidScreenCapture capture("quorvane.gif", "tempAudio.wav");
    capture.InitCapturer(stage.capture->Width(), stage.capture->Height(), ScreenCaptureBase::GIF_FRAME_RATE,
                         ScreenCaptureBase::GIF_BIT_RATE, ScreenCaptureBase::GIF_KEY_FRAME_INTERVAL);
    capture.SetRenderTexture(stage.capture);
    capture.StartCapturing();
    // CaptureFrame is left out on purpose of the test's name: the texture set above is where the
    // pictures have to come from.
    for (int frame = 0; frame < 12; ++frame) {
        capture.BeginCaptureFrame();
        stage.Step();
        capture.EndCaptureFrame();
    }
    // Read before the stop, because RunToEnd steps the stage further and the output would be
    // rendered again.
    const engine::Image rendered = ReadBack(*stage.capture->ActiveOutput());
    RunToEnd(*stage.preview, capture.StopCapturing(true), stage);

    const fs::path gif = capture.VideoFilePath();
    const std::string probe = Probe(gif, "v:0", "codec_name,width,height,nb_read_frames");
    EXPECT_EQ(Field(probe, "codec_name"), "gif") << probe;
    EXPECT_EQ(Field(probe, "nb_read_frames"), "12") << "the stop's rest frames are not taken";
    const auto rgb = DecodeFrame(gif);
    ASSERT_EQ(rgb.size(), 256u * 144u * 3u);
    // Every eighth pixel is compared in both directions, 18 x 32 = 576 in all, and fewer than 10
    // may differ by more than 60 over the three channels together. A GIF picture has a palette of
    // at most 256 colours, so an exact match cannot be asked for.
    int far = 0;
    for (int y = 0; y < 144; y += 8) {
        for (int x = 0; x < 256; x += 8) {
            // GetPixel counts rows from the bottom and the decoded picture from the top, so row y
            // is compared with 143 - y. An image stored upside down would fail here.
            const engine::Color32 want = rendered.GetPixel(x, 143 - y);
            const std::uint8_t* got = &rgb[(static_cast<std::size_t>(y) * 256 + x) * 3];
            if (std::abs(got[0] - want.r) + std::abs(got[1] - want.g) + std::abs(got[2] - want.b) > 60) ++far;
        }
    }
    EXPECT_LT(far, 10) << "the image shows the rendered frame, upright";
}

// An encoder that never takes a frame.
class StalledCapture : public AndroidScreenCapture {
public:
    using AndroidScreenCapture::AndroidScreenCapture;
    // Counts the tries, so the test can tell repeated asking from a single call and see that the
    // asking stops after the failure.
    int calls = 0;

protected:
    // 0 says that no frame was taken, which keeps EndCaptureFrame trying until its time-out.
    int EncodeFrames(int) override {
        ++calls;
        return 0;
    }
};

TEST_F(FrameCapture, AnEncoderThatTakesNoFrameFailsTheRecordingAfterTheTimeOut) {
    engine::Scene scene;
    auto* owner = scene.CreateObject("Owner")->AddComponent<engine::Widget>();
    StalledCapture capture("tempVideo.mp4", "tempAudio.wav");
    capture.SetEncoderTimeout(0.3);
    capture.InitCapturer(64, 48, 30, 600000, 10);
    capture.StartCapturing();
    engine::LogCapture log;
    const auto began = std::chrono::steady_clock::now();
    // The call blocks while the encoder refuses the frame. A wait of at least 0.3 seconds shows
    // that the time-out ran its course, and more than one call that the encoder was asked again
    // meanwhile; the loose bound of 3 leaves room for a busy machine.
    capture.EndCaptureFrame();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_GE(waited, 0.3);
    EXPECT_LT(waited, 3.0);
    EXPECT_GT(capture.calls, 1);
    EXPECT_TRUE(capture.HasFailed());
    EXPECT_FALSE(capture.IsRunning());
    // A failed capture reports itself ready, so a loop that waits for readiness does not hang on
    // it.
    EXPECT_TRUE(capture.ReadyForNewFrame());
    EXPECT_TRUE(log.Contains("Waiting for encoder."));
    const int calls = capture.calls;
    capture.EndCaptureFrame();
    EXPECT_EQ(capture.calls, calls) << "nothing after the failure";

    engine::Loop loop(scene);
    engine::FrameStepper stepper(loop);
    // Finalizing is asked for, yet the failure outweighs it and no picture file remains.
    auto handle = owner->StartRoutine(capture.StopCapturing(true));
    for (int i = 0; i < 10 && owner->IsRoutineRunning(handle); ++i) stepper.Step();
    EXPECT_FALSE(owner->IsRoutineRunning(handle));
    EXPECT_FALSE(fs::exists(capture.VideoFilePath())) << "a failed recording leaves no file";
}

TEST_F(FrameCapture, CancellingDeletesThePictureAndTheSoundBelongsToItsWriter) {
    engine::Scene scene;
    engine::Loop loop(scene);
    engine::FrameStepper stepper(loop);
    auto* owner = scene.CreateObject("Owner")->AddComponent<engine::Widget>();
    std::ofstream(folder / "tempVideo.mp4") << "old";
    // The captures below get no sound to write, so finding this file after both passes shows that
    // neither way of stopping removes it.
    std::ofstream(folder / "tempAudio.wav") << "mixed";
    for (const bool finalize : {false, true}) {
        AndroidScreenCapture capture("tempVideo.mp4", "tempAudio.wav");
        EXPECT_FALSE(fs::exists(folder / "tempVideo.mp4")) << "an old picture goes even when never started";
        capture.InitCapturer(64, 48, 30, 600000, 10);
        capture.StartCapturing();
        // Four bytes a pixel make 64 x 48 x 4 = 12288 bytes. They are handed in directly, so no
        // rendering is needed.
        std::vector<std::uint8_t> px(64 * 48 * 4, 128);
        for (int i = 0; i < 5; ++i) {
            capture.OnFrameCaptured(px);
            capture.EndCaptureFrame();
        }
        auto handle = owner->StartRoutine(capture.StopCapturing(finalize));
        EXPECT_FALSE(capture.IsRunning());
        // A sixth frame after the stop has to be ignored: the finalized film is expected to hold
        // 5.
        capture.OnFrameCaptured(px);
        capture.EndCaptureFrame();
        for (int i = 0; i < 10 && owner->IsRoutineRunning(handle); ++i) stepper.Step();
        EXPECT_TRUE(capture.EncoderFinished());
        EXPECT_EQ(fs::exists(folder / "tempVideo.mp4"), finalize);
        if (finalize) {
            EXPECT_EQ(Field(Probe(folder / "tempVideo.mp4", "v:0", "nb_read_frames"), "nb_read_frames"), "5");
        }
        EXPECT_TRUE(fs::exists(folder / "tempAudio.wav"));
    }
}

TEST_F(FrameCapture, AMuxerWithAMissingFileIsInvalidAndLeavesTheOutputAlone) {
    engine::Scene scene;
    engine::Loop loop(scene);
    engine::FrameStepper stepper(loop);
    auto* owner = scene.CreateObject("Owner")->AddComponent<engine::Widget>();
    std::ofstream(folder / "video.mp4") << "not really a film";
    std::ofstream(folder / "out.mp4") << "earlier film";

    Muxer muxer;
    muxer.AddVideoFile(0, (folder / "video.mp4").string());
    muxer.AddAudioFile(0, (folder / "missing.wav").string());
    EXPECT_FALSE(muxer.IsValid());
    auto handle = owner->StartRoutine(muxer.Start((folder / "out.mp4").string()));
    EXPECT_FALSE(owner->IsRoutineRunning(handle)) << "ends at once";
    // The earlier 12 bytes must still be there. Opening the output for writing before the inputs
    // are checked would already have emptied it.
    EXPECT_EQ(ReadBytes(folder / "out.mp4").size(), std::string("earlier film").size());

    Muxer empty;
    EXPECT_FALSE(empty.IsValid()) << "no video";
    Muxer videoOnly;
    videoOnly.AddVideoFile(0, (folder / "video.mp4").string());
    // Valid although the file holds no film: the check asks for a video file that exists, not for
    // contents that can be read.
    EXPECT_TRUE(videoOnly.IsValid());
}

TEST_F(FrameCapture, AFilmWithoutSoundMuxesItsPictureAlone) {
    engine::Scene scene;
    engine::Loop loop(scene);
    engine::FrameStepper stepper(loop);
    auto* owner = scene.CreateObject("Owner")->AddComponent<engine::Widget>();
    {
        // The block ends the capture's life before the muxer opens its file, so the picture has to
        // be complete on disk without it.
        AndroidScreenCapture capture("tempVideo.mp4", "tempAudio.wav");
        capture.InitCapturer(64, 48, 30, 600000, 10);
        capture.StartCapturing();
        std::vector<std::uint8_t> px(64 * 48 * 4, 200);
        for (int i = 0; i < 15; ++i) {
            capture.OnFrameCaptured(px);
            capture.EndCaptureFrame();
        }
        auto handle = owner->StartRoutine(capture.StopCapturing(true));
        for (int i = 0; i < 10 && owner->IsRoutineRunning(handle); ++i) stepper.Step();
    }
    Muxer muxer;
    muxer.AddVideoFile(0, (folder / "tempVideo.mp4").string());
    auto handle = owner->StartRoutine(muxer.Start((folder / "out.mp4").string()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (owner->IsRoutineRunning(handle) && std::chrono::steady_clock::now() < deadline) {
        stepper.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(owner->IsRoutineRunning(handle));
    EXPECT_TRUE(muxer.IsFinishedMuxing());
    EXPECT_EQ(Field(Probe(folder / "out.mp4", "v:0", "nb_read_frames"), "nb_read_frames"), "15");
    // An empty answer means that the film has no audio stream at all, not a silent one.
    EXPECT_EQ(Probe(folder / "out.mp4", "a", "codec_name"), "");
}

TEST_F(FrameCapture, TheAudioConverterAnswersWithTheNativeResult) {
    engine::LogCapture log;
    const fs::path junk = folder / "junk.m4a";
    std::ofstream(junk) << "no sound here";
    // A negative result is the sign of failure, and input that cannot be decoded must not leave an
    // output file behind.
    EXPECT_LT(AudioConverter::ConvertAudioToWav(junk.string(), (folder / "out.wav").string(), true), 0);
    EXPECT_TRUE(log.Contains("[quorvanecapture]")) << "native messages reach the log";
    EXPECT_FALSE(fs::exists(folder / "out.wav"));
}

// The captures of the other platforms keep the protocol without an encoder.
TEST_F(FrameCapture, TheOtherPlatformsKeepTheProtocolWithoutAnEncoder) {
    engine::Scene scene;
    engine::Loop loop(scene);
    engine::FrameStepper stepper(loop);
    auto* owner = scene.CreateObject("Owner")->AddComponent<engine::Widget>();
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ScreenCaptureBase>()> make;
        // Asked through a function because the iOS capture answers with a static method, while the
        // other two answer for one object and need the cast.
        std::function<bool(const ScreenCaptureBase&)> finished;
        std::vector<const char*> logs;
    };
    const std::vector<Case> cases{
        {"iOS", [] { return std::make_unique<iOSScreenCapture>("tempVideo.mp4", "tempAudio.wav"); },
         [](const ScreenCaptureBase&) { return iOSScreenCapture::IsEncoderFinished(); }, {"Waiting for encoder to finish"}},
        {"macOS", [] { return std::make_unique<OSXScreenCapture>("tempVideo.mp4", "tempAudio.wav"); },
         [](const ScreenCaptureBase& c) { return static_cast<const OSXScreenCapture&>(c).EncoderFinished(); },
         {"Encoding thread has joined"}},
        {"Windows", [] { return std::make_unique<WinScreenCapture>("tempVideo.mp4", "tempAudio.wav"); },
         [](const ScreenCaptureBase& c) { return static_cast<const WinScreenCapture&>(c).EncoderFinished(); },
         {WinScreenCapture::NO_AUDIO_SOURCE, "Encoding thread about to finish", "Encoding thread has joined"}},
    };
    for (const Case& c : cases) {
        for (const bool finalize : {false, true}) {
            // A new log for each pass keeps the lines of an earlier pass from satisfying the
            // checks.
            engine::LogCapture log;
            auto capture = c.make();
            capture->InitCapturer(64, 48, 30, 600000, 10);
            EXPECT_EQ(capture->Width(), 64);
            EXPECT_EQ(capture->VideoFrameRate(), 30);
            capture->StartCapturing();
            EXPECT_TRUE(capture->IsRunning()) << c.name;
            // The iOS answer is static and was true at the end of the first pass, so in the second
            // pass this also shows that it has been reset.
            EXPECT_FALSE(c.finished(*capture));
            capture->EndCaptureFrame();
            EXPECT_FALSE(capture->ReadyForNewFrame()) << c.name << ": the frame is never taken";
            // No encoder writes a picture here, so the test supplies the file to see whether the
            // stop keeps or deletes it.
            std::ofstream(capture->VideoFilePath()) << "written by someone";
            auto handle = owner->StartRoutine(capture->StopCapturing(finalize));
            EXPECT_FALSE(capture->IsRunning());
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (owner->IsRoutineRunning(handle) && std::chrono::steady_clock::now() < deadline) {
                stepper.Step();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            EXPECT_FALSE(owner->IsRoutineRunning(handle)) << c.name;
            EXPECT_TRUE(c.finished(*capture)) << c.name;
            EXPECT_EQ(fs::exists(capture->VideoFilePath()), finalize) << c.name;
            for (const char* line : c.logs) EXPECT_TRUE(log.Contains(line)) << c.name << ": " << line;
        }
    }
    // The value stays within 0 to 999, so the difference of two readings cannot measure a longer
    // time.
    const int ms = ScreenCaptureBase::getTime();
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 1000);
}

TEST(WatermarkEditions, TheEditionTableIsTestedInOrder) {
    // The last two calls share a product name, so the identifier alone decides between their
    // sprites.
    EXPECT_EQ(Watermark::SpriteFor("Quorvane Kids", "com.quorvane.school"), Watermark::FIRST_EDITION_SPRITE);
    EXPECT_EQ(Watermark::SpriteFor("Quorvane", "com.quorvane.School.app"), Watermark::SECOND_EDITION_SPRITE);
    EXPECT_EQ(Watermark::SpriteFor("Quorvane", "com.quorvane.app"), Watermark::DEFAULT_SPRITE);
    // The names are of use only if the resources hold the pictures, so the three are looked up as
    // well.
    for (const char* sprite : {Watermark::FIRST_EDITION_SPRITE, Watermark::SECOND_EDITION_SPRITE, Watermark::DEFAULT_SPRITE}) {
        EXPECT_TRUE(engine::Resources::Exists(sprite)) << sprite;
    }
}

TEST(WatermarkSize, LandscapeRenderersGetTheLargeMark) {
    struct Case {
        int width, height;
        // The values fit 100 for a landscape picture and 72 for any other, times the short side /
        // 720: 390 x 216 gives 100 x 216 / 720 = 30. A square does not count as landscape, so 500
        // x 500 gives 72 x 500 / 720 = 50.
        float side;
    };
    // The sides are for a picture 720 pixels across its short side, and shrink with it.
    for (const Case& c : {Case{1280, 720, 100}, Case{720, 1280, 72}, Case{500, 500, 50}, Case{390, 216, 30}}) {
        Stage stage;
        auto* watermark = Watermark::CreateIn(stage.scene);
        engine::Object* mark = stage.scene.Find("WaterMark", true);
        ASSERT_NE(mark, nullptr);
        EXPECT_FALSE(mark->ActiveSelf()) << "hidden until the page asks for it";
        stage.Step();
        // The renderer gets its size before SetRenderer is called, since the mark's side is worked
        // out from it.
        stage.preview->Initialize(c.width, c.height);
        // The size of 2 given here is a stored setting: the watermark's Size() answers 2, while
        // the image keeps the side listed in the table.
        watermark->UpdateWaterMarkSettings(0.25f, 0.5f, 2.0f);
        watermark->SetRenderer(stage.preview);
        EXPECT_EQ(watermark->Image()->Size(), engine::Vector2(c.side, c.side)) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(watermark->X(), 0.25f);
        EXPECT_FLOAT_EQ(watermark->Size(), 2.0f);
        watermark->SetActive(false);
        EXPECT_FALSE(mark->ActiveSelf());
        EXPECT_FLOAT_EQ(watermark->Y(), 0.5f) << "hiding keeps the stored values";
    }
}

} // namespace
} // namespace qv
