// Films and animated images recorded through the recording states over the program's real
// services: the built-in template manuscript recorded headless and judged by FFmpeg's tools,
// picture and sound kept together over a long film, the films folder, and the endings that make
// no film (a cancel, a failed encoder, a full disk), which leave an earlier film as it was.
#include "app/tests/StageProgramFixture.h"

#include "content/PlotContent.h"
#include "host/startup/CaptureRenderingService.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/files/FilePaths.h"
#include "host/startup/IContentManager.h"
#include "host/startup/MainView.h"
#include "host/files/NormalFileWrapper.h"
#include "host/screen/ScreenPresenter.h"
#include "render/ShaderLibrary.h"
#include "host/startup/UserInterface.h"
#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/InstructionKindRegistry.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/ManuscriptStateMachine.h"
#include "manuscript/PlayableContainer.h"
#include "manuscript/RenderTime.h"
#include "manuscript/tests/TestInstruction.h"
#include "native/tests/MediaProbe.h"
#include "render/CaptureRenderer.h"
#include "render/FilmSaveHandler.h"
#include "render/IRecordingPreview.h"
#include "render/LinuxRecorder.h"
#include "render/ManuscriptRecordingState.h"
#include "render/PreviewRenderer.h"
#include "render/RecordingStates.h"
#include "render/RenderCaptureStorage.h"
#include "render/Watermark.h"
#include "staging/AudioCurve.h"

#include "engine/AudioClip.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Guid.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Time.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace native::mediaprobe;
using A = ManuscriptAction;
using S = ManuscriptState;
using test::PageHost;
using test::StagePreview;

constexpr const char* FLASH_KIND = "dialogue";
constexpr int FILM_WIDTH = 320;
constexpr int FILM_HEIGHT = 180;




// Lights the picture white for its first 100 ms and, unless "silent", clicks at its start: the
// marks by which picture and sound are lined up in the film.
class FlashInstruction : public test::TestInstruction {
public:
    FlashInstruction() : TestInstruction(FLASH_KIND, true, 0, 0) {}
    void InitializeParameters() override {
        ms = Parameters()->value("ms", 1000);
        silent = Parameters()->value("silent", false);
        presentationTimeMS = ms;
    }
    std::int32_t GetPlayLengthMS() override { return ms; }
    bool IsDonePlaying(std::int32_t played) override { return played >= ms; }
    void StartPlaying(InstructionTrack*, std::int32_t, std::int32_t containerStart, CameraActionBase*, CameraActionBase*) override {
        start = containerStart;
        playing = true;
        Light(RenderTime::GetCurrentTimeMS() - start < 100);
    }
    void Update() override {
        if (playing) Light(RenderTime::GetCurrentTimeMS() - start < 100);
    }
    void OnDonePlaying() override { playing = false; }
    std::vector<std::shared_ptr<AudioCurve>> GetAudioCurves(InstructionTrack* track) override {
        if (silent || !track) return {};
        PlayableContainerPtr cell = track->GetActivePlayableContainer(Index());
        const float start = cell ? static_cast<float>(cell->ContainerStartTime) : 0.0f;
        std::vector<float> click(441 * 2, 0.9f);
        engine::AudioClipPtr clip = engine::AudioClip::CreateWithData("click", 2, 44100, std::move(click));
        return {std::make_shared<AudioCurve>(start, start + 10.0f, 44100, 0.01f, 1.0f, false, false, false,
                                             [clip] { return clip; })};
    }

private:
    void Light(bool on) {
        const engine::Color colour = on ? engine::Color::White() : engine::Color::Black();
        for (const char* name : {"PreviewCamera", "CaptureCamera"}) {
            if (engine::Object* o = GetScene().Find(name)) {
                if (auto* camera = o->GetComponent<engine::Camera>()) camera->SetBackgroundColor(colour);
            }
        }
    }
    int ms = 1000;
    bool silent = false;
    bool playing = false;
    std::int32_t start = 0;
};

engine::Json Flash(int ms, bool silent = false) {
    return {{"type", FLASH_KIND}, {"parameters", {{"ms", ms}, {"silent", silent}, {"GUID", engine::Guid::NewGuid().ToString('D')}}}};
}

class FilmRecording : public test::StageProgramFixture {
protected:
    void SetUp() override {
        framePause = std::chrono::microseconds(200);
        // A space in the data folder: the film's path must stay the real one.
        MakeDataFolders("qv-film-", "persistent data");
        setenv(FilmSaveHandler::FOLDER_SETTING, (root / "films").c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(InstallServices());
        // The marks stand in for dialogue lines; the real kind comes back after the test.
        if (const InstructionKindRegistry::Kind* kind = InstructionKindRegistry::Shared().Find(FLASH_KIND)) previousKind = kind->create;
        InstructionKindRegistry::Shared().Register(FLASH_KIND, [](engine::Object& o) { return o.AddComponent<FlashInstruction>(); });
        // The test plays the preview and manuscript controllers' parts itself.
        MakeStage();
        // Its manuscripts and its stage live in this process: the films are filmed here, the road
        // a film whose subtitles are written out takes (tests/e2e/segments.test.mjs has the workers').
        LinuxRecorder::SetWorkerProgram("");
        loop.SetRenderCallback([this] {
            engine::Camera::RenderAll();
            if (stage.display && !stage.manual) RenderTime::UpdateCurrentTimeMS(engine::Time::DeltaTime());
        });

        ASSERT_NO_FATAL_FAILURE(StartHost(false));
        ASSERT_NO_FATAL_FAILURE(OpenPage(*mainView));

        stage.preview->Initialize(160, 90);
        stage.preview->TogglePreview(true);
        stage.capture->Initialize(FILM_WIDTH, FILM_HEIGHT);
        Frame();
        Frame();
        ConnectStage();
    }

    void TearDown() override {
        if (previousKind) {
            InstructionKindRegistry::Shared().Register(FLASH_KIND, previousKind);
        } else {
            InstructionKindRegistry::Shared().Unregister(FLASH_KIND);
        }
        StageProgramFixture::TearDown();
        unsetenv(FilmSaveHandler::FOLDER_SETTING);
    }

    // The manuscript written into the store under a new id, listed and opened to its edit state.
    void Open(engine::Json document) {
        WriteCopy(std::move(document));
        store = std::make_unique<NormalFileWrapper>((root / "store").string());
        bool listed = false;
        manager->ListManuscripts(store.get(), nullptr, nullptr, [&](const engine::Json&) { listed = true; });
        ASSERT_TRUE(Until([&] { return listed; }));
        ASSERT_NE(manager->GetManuscript(id), nullptr) << "listed";
        ASSERT_TRUE(Until([&] { return manager->GetManuscript(id)->IsCreated; }));
        machine = std::make_unique<ManuscriptStateMachine>();
        JSPromise open = Promise();
        machine->Build(&host, manager, [this](A a, StatePromise p, const engine::Json& j, const engine::Json& args) {
            machine->ChangeManuscriptState(a, std::move(p), j, args);
        }, open, {{"id", id}});
        ASSERT_TRUE(Until([&] { return open.IsResolved(); })) << "the manuscript opens";
        ASSERT_EQ(Current(), S::EditState) << Outcome(open).second.dump();
        Manuscript* m = manager->GetActiveManuscript();
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(Until([&] { return !m->IsUpdating && !m->IsAnyInstructionDoingAsynchronousWork() && m->GetPlayTimeMS() > 0; }));
        for (int i = 0; i < 10; ++i) Frame();
    }

    JSPromise Promise() { return JSPromise(mainView->GetUIViewWrapper()); }
    void Send(A action, const JSPromise& promise, const engine::Json& json = engine::Json::object()) {
        machine->ChangeManuscriptState(action, promise, json, engine::Json::array());
    }
    S Current() const { return machine && machine->CurrentState() ? machine->CurrentState()->GetState() : S::TerminalState; }

    std::pair<std::string, engine::Json> Outcome(const JSPromise& promise) {
        Frame();
        return Answer(promise);
    }

    // The film's promise after BeginExport, once answered.
    std::pair<std::string, engine::Json> Record(const std::function<void(int frame)>& everyFrame = nullptr) {
        JSPromise film = Promise();
        Send(A::BeginExport, film);
        int frame = 0;
        Until([&] {
            if (everyFrame) everyFrame(frame++);
            return film.IsResolved();
        }, 300.0);
        return Outcome(film);
    }

    ManuscriptRecordingState* RecordingState() const {
        return dynamic_cast<ManuscriptRecordingState*>(machine->GetStateObject(S::RecordingState));
    }
    fs::path Persistent() const { return root / "persistent data"; }

    InstructionKindRegistry::Creator previousKind;
};

// How many near-white pixels the watermark's corner of the frame at that time holds: the mark
// is sized for the film's short side.
int MarkPixels(const fs::path& film, double at) {
    const std::vector<std::uint8_t> rgb = DecodeFrame(film, at);
    if (rgb.size() != static_cast<std::size_t>(FILM_WIDTH * FILM_HEIGHT * 3)) return -1;
    const float scale = static_cast<float>(FILM_HEIGHT) / Watermark::REFERENCE_SHORT_SIDE;
    const int side = static_cast<int>(Watermark::LANDSCAPE_SIDE * scale), margin = static_cast<int>(Watermark::MARGIN * scale);
    int white = 0;
    for (int y = FILM_HEIGHT - margin - side; y < FILM_HEIGHT - margin; ++y) {
        for (int x = FILM_WIDTH - margin - side; x < FILM_WIDTH - margin; ++x) {
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * FILM_WIDTH + static_cast<std::size_t>(x)) * 3];
            if (p[0] > 235 && p[1] > 235 && p[2] > 235) ++white;
        }
    }
    return white;
}

double Seconds(const std::string& probe, const char* key) {
    const std::string text = Field(probe, key);
    return text.empty() ? -1.0 : std::atof(text.c_str());
}

TEST_F(FilmRecording, TheTemplateManuscriptBecomesAFilmWithPictureAndSoundAndIsSavedIntoTheFilmsFolder) {
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    auto* plot = dynamic_cast<PlotContent*>(ContentServiceProvider::ContentDatabase()->GetContentData("template.welcome"));
    ASSERT_TRUE(plot && plot->FilePath);
    std::optional<std::string> text = plot->FilePath->GetText();
    ASSERT_TRUE(text);
    // The program's watermark, on: the recording moves it onto the capture renderer.
    Watermark* watermark = Watermark::CreateIn(scene);
    ASSERT_NO_FATAL_FAILURE(Open(engine::Json::parse(*text)));
    watermark->SetActive(true);
    Manuscript* manuscript = manager->GetActiveManuscript();
    const int lengthMS = manuscript->GetPlayTimeMS();
    // The film lasts until every sound has played out, the phone at the very end too.
    InstructionTrack* sounds = InstructionTrack::FindTrackOfType(TrackType::Sound, manuscript->MainTrack());
    ASSERT_NE(sounds, nullptr);
    int soundCount = 0;
    for (const PlayableContainerPtr& cell : sounds->TrackContainers()) {
        if (!cell || cell->IsNull()) continue;
        ASSERT_TRUE(cell->IsValidContainer(manuscript->MainTrack())) << "sound at " << cell->ContainerIndex;
        EXPECT_GT(cell->ContainerStopTime, cell->ContainerStartTime);
        EXPECT_LE(cell->ContainerStopTime, lengthMS) << "sound at " << cell->ContainerIndex << " is cut";
        ++soundCount;
    }
    EXPECT_EQ(soundCount, 3);
    EXPECT_EQ(manuscript->PlayLength, lengthMS) << "the length the library shows is the film's";

    engine::LogCapture log;
    auto [outcome, answer] = Record();
    ASSERT_EQ(outcome, "resolved") << answer.dump();
    EXPECT_EQ(Current(), S::RecordingCompleteState);
    // Every instruction starts on the film's clock at its own time, none a frame early.
    EXPECT_FALSE(log.Contains("Instruction start time is negative"));
    EXPECT_EQ(answer["status"], "SUCCESS");
    EXPECT_EQ(answer["filename"], "untitled_video.mp4");
    EXPECT_FALSE(answer.value("thumbnail", "").empty()) << "the film's thumbnail";
    const fs::path film = answer.value("filepath", "");
    EXPECT_EQ(film, Persistent() / "untitled_video.mp4");
    ASSERT_TRUE(fs::is_regular_file(film));

    const std::string video = Probe(film, "v:0", "codec_name,width,height,nb_read_frames,duration");
    const std::string audio = Probe(film, "a:0", "codec_name,sample_rate,duration");
    EXPECT_EQ(Field(video, "codec_name"), "h264") << video;
    EXPECT_EQ(Field(video, "width"), std::to_string(FILM_WIDTH));
    EXPECT_EQ(Field(audio, "codec_name"), "aac") << audio;
    const double frameSeconds = 1.0 / 30.0;
    EXPECT_NEAR(Seconds(video, "duration"), lengthMS / 1000.0, frameSeconds + 1e-3) << video;
    // Exactly one frame per 30th of a second of the manuscript, the last one partly: a film one
    // frame short of its sound is wrong.
    EXPECT_EQ(std::atoi(Field(video, "nb_read_frames").c_str()), (lengthMS * 30 + 999) / 1000) << video;
    EXPECT_NEAR(Seconds(audio, "duration"), lengthMS / 1000.0, frameSeconds + 1e-3) << audio;
    // Every frame carries the mark in the bottom-right corner.
    for (const double at : {0.05, lengthMS / 2000.0, lengthMS / 1000.0 - 0.05}) {
        EXPECT_GT(MarkPixels(film, at), 0) << at << " s";
    }
    const auto progress = page->EventsNamed("RenderProgress");
    ASSERT_GE(progress.size(), 5u) << "the page follows the recording";
    const engine::Json last = engine::Json::parse(progress.back().args.at(0).get<std::string>());
    EXPECT_GT(last["progress"].get<double>(), 0.8);
    EXPECT_LE(last["progress"].get<double>(), 1.0);
    EXPECT_EQ(engine::Time::CaptureDeltaTime(), 0.0f) << "the engine is back in real time";

    // Saved under the page's title into the films folder; the stash and its file are released.
    RenderCaptureStorage* storage = CaptureRenderingService::GetCaptureStorage();
    ASSERT_NE(storage->RetrieveStash(answer["id"]), nullptr);
    JSPromise save = Promise();
    Send(A::SaveRecording, save, {{"id", answer["id"]}, {"title", "Morning visit"}});
    const auto [saved, where] = Outcome(save);
    ASSERT_EQ(saved, "resolved") << where.dump();
    EXPECT_EQ(fs::path(where.value("path", "")), root / "films" / "Morning visit.mp4");
    EXPECT_TRUE(fs::is_regular_file(root / "films" / "Morning visit.mp4"));
    EXPECT_EQ(storage->RetrieveStash(answer["id"]), nullptr);
    EXPECT_FALSE(fs::exists(film)) << "the stashed film is released once saved";
    EXPECT_EQ(Current(), S::EditState);
}

// A minute of flashes, each with a click in the sound at the same film time.
TEST_F(FilmRecording, PictureAndSoundStayTogetherOverAMinute) {
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    engine::Json flashes = engine::Json::array();
    for (int i = 0; i < 12; ++i) flashes.push_back(Flash(5000));
    ASSERT_NO_FATAL_FAILURE(Open(Document(flashes)));
    const auto [outcome, answer] = Record();
    ASSERT_EQ(outcome, "resolved") << answer.dump();
    const fs::path film = answer.value("filepath", "");

    // One grey value per frame of an 8 x 8 picture; one mono sample per 1/44100 s.
    const std::string grey = Shell("ffmpeg -v error -i " + Quote(film) + " -vf scale=8:8 -f rawvideo -pix_fmt gray -");
    const std::string pcm = Shell("ffmpeg -v error -i " + Quote(film) + " -f s16le -ac 1 -ar 44100 -");
    ASSERT_GT(grey.size(), 64u * 1700);
    std::vector<double> flashesAt, clicksAt;
    bool lit = false;
    for (std::size_t f = 0; f + 64 <= grey.size(); f += 64) {
        int sum = 0;
        for (std::size_t i = 0; i < 64; ++i) sum += static_cast<unsigned char>(grey[f + i]);
        const bool now = sum / 64 > 128;
        if (now && !lit) flashesAt.push_back(static_cast<double>(f / 64) / 30.0);
        lit = now;
    }
    const auto* samples = reinterpret_cast<const std::int16_t*>(pcm.data());
    const std::size_t count = pcm.size() / 2;
    std::optional<std::size_t> lastLoud;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::abs(samples[i]) > 8000) {
            if (!lastLoud || i - *lastLoud > 44100) clicksAt.push_back(static_cast<double>(i) / 44100.0);
            lastLoud = i;
        }
    }
    std::string runs;
    for (std::size_t f = 0; f + 64 <= grey.size(); f += 64 * 15) runs += std::to_string(static_cast<unsigned char>(grey[f])) + " ";
    ASSERT_EQ(flashesAt.size(), 12u) << runs << " clicks " << clicksAt.size();
    ASSERT_EQ(clicksAt.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_NEAR(flashesAt[i], i * 5.0, 1.0 / 30.0 + 1e-6) << "flash " << i;
        EXPECT_NEAR(clicksAt[i], flashesAt[i], 1.0 / 30.0 + 1e-6) << "click " << i << " against its flash";
    }
}

// The recording's frames run unpaced: the page hears its progress a few times a second of real
// time, not at every film frame, and the pictures it gets meanwhile are a quarter of the screen.
TEST_F(FilmRecording, WhileRecordingThePageHearsItsProgressAtMostTenTimesASecond) {
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    scene.CreateObject("Presenter")->AddComponent<ScreenPresenter>();
    engine::Json flashes = engine::Json::array();
    for (int i = 0; i < 8; ++i) flashes.push_back(Flash(1000, true));
    ASSERT_NO_FATAL_FAILURE(Open(Document(flashes)));
    const std::size_t progressBefore = page->EventsNamed("RenderProgress").size();
    const auto start = std::chrono::steady_clock::now();
    const auto [outcome, answer] = Record([this](int) { page->SendRaw(R"({"type":"frameShown"})"); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(outcome, "resolved") << answer.dump();
    const std::size_t progress = page->EventsNamed("RenderProgress").size() - progressBefore;
    EXPECT_GE(progress, 1u);
    EXPECT_LE(static_cast<double>(progress), seconds / 0.1 + 2.0) << progress << " progress events in " << seconds << " s";
    EXPECT_LT(progress, 80u) << "far fewer than the 240 film frames";
    int width = 0, height = 0;
    ScreenPresenter::RecordingPictureSize(1280, 720, width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 180);
}

// Every ending without a film: its state, its message, and an earlier film left as it was.
TEST_F(FilmRecording, EndingsWithoutAFilmKeepTheEarlierOne) {
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    ASSERT_NO_FATAL_FAILURE(Open(Document({Flash(1500), Flash(1500)})));
    const fs::path earlier = Persistent() / "untitled_video.mp4";
    std::ofstream(earlier, std::ios::binary) << "an earlier film";

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void(int frame)> during;
        const char* reason;
    };
    const Case cases[] = {
        {"cancelled", [] {},
         [this](int frame) {
             if (frame == 40) Send(A::CancelRecording, Promise());
         },
         "cancelled"},
        {"paused", [] {},
         [this](int frame) {
             if (frame == 40) machine->OnPause(true);
         },
         ""},
        // The encoder cannot open its file: a folder stands where the file goes.
        {"failed encoder",
         [this] {
             fs::create_directories(Persistent() / "tempVideo.mp4" / "in-the-way");
         },
         nullptr, "encoder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        int frames = 0;
        const auto [outcome, answer] = Record([&](int frame) {
            frames = frame;
            if (c.during) c.during(frame);
        });
        // A cancel ends the recording within a second of film (30 frames), not at the film's end
        // (the film is three seconds, 90 frames).
        if (std::string(c.name) == "cancelled") {
            EXPECT_LT(frames, 40 + 30) << "ended " << frames - 40 << " frames after the cancel";
        }
        EXPECT_EQ(outcome, "rejected") << answer.dump();
        EXPECT_EQ(answer["status"], "ERROR");
        const bool paused = std::string(c.name) == "paused";
        EXPECT_EQ(answer["message"], paused ? ManuscriptRecordingState::BACKGROUNDED_MESSAGE : ManuscriptRecordingState::ERROR_MESSAGE);
        EXPECT_NE(answer.value("reason", "").find(c.reason), std::string::npos) << answer.dump();
        EXPECT_EQ(Current(), S::EditState);
        EXPECT_EQ(ReadBytes(earlier), (std::vector<std::uint8_t>{'a', 'n', ' ', 'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'f', 'i', 'l', 'm'}));
        EXPECT_EQ(engine::Time::CaptureDeltaTime(), 0.0f);
        EXPECT_EQ(stage.active, stage.preview) << "the preview is shown again";
        EXPECT_FALSE(stage.manual);
        std::error_code ec;
        fs::remove_all(Persistent() / "tempVideo.mp4", ec);
    }
}

// The encoder fails only as it finishes the file: the film's bytes sit in its buffer until the
// end, and from the fifth frame on no file of this process may grow past 2 KB (the sound track is
// written before the first frame).
TEST_F(FilmRecording, AnEncoderThatFailsWhileFinishingEndsWithItsReasonAndLeavesNothing) {
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    ASSERT_NO_FATAL_FAILURE(Open(Document({Flash(1500, true), Flash(1500, true)})));
    const fs::path earlier = Persistent() / "untitled_video.mp4";
    std::ofstream(earlier, std::ios::binary) << "an earlier film";
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    const auto [outcome, answer] = Record([&](int frame) {
        if (frame != 5) return;
        rlimit tight = old;
        tight.rlim_cur = 2048;
        ::setrlimit(RLIMIT_FSIZE, &tight);
    });
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(outcome, "rejected") << answer.dump();
    EXPECT_NE(answer.value("reason", "").find("could not finish the film"), std::string::npos) << answer.dump();
    EXPECT_EQ(Current(), S::EditState);
    EXPECT_EQ(ReadBytes(earlier).size(), 15u) << "the earlier film is kept";
    for (const auto& entry : fs::directory_iterator(Persistent())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.find("tempVideo") == std::string::npos && name.find("tempAudio") == std::string::npos &&
                    name.find(".part") == std::string::npos)
            << name << " was left behind";
    }
}

// A manuscript without a sound still makes a film, with a silent sound track.
TEST_F(FilmRecording, ASilentManuscriptMakesAFilmWithASilentSoundTrack) {
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    // The watermark is there but not asked for: no frame shows it.
    Watermark::CreateIn(scene);
    ASSERT_NO_FATAL_FAILURE(Open(Document({Flash(1000, true), Flash(1000, true)})));
    const auto [outcome, answer] = Record();
    ASSERT_EQ(outcome, "resolved") << answer.dump();
    for (const double at : {0.5, 1.5}) EXPECT_EQ(MarkPixels(answer.value("filepath", ""), at), 0) << at << " s";
    const std::string audio = Probe(answer.value("filepath", ""), "a:0", "codec_name,duration");
    EXPECT_EQ(Field(audio, "codec_name"), "aac");
    EXPECT_NEAR(Seconds(audio, "duration"), 2.0, 1.0 / 30.0 + 1e-3);
    const std::string pcm = Shell("ffmpeg -v error -i " + Quote(answer.value("filepath", "")) + " -f s16le -ac 1 -ar 44100 -");
    ASSERT_GT(pcm.size(), 44100u * 2);
    int loudest = 0;
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) loudest = std::max(loudest, std::abs(static_cast<int>(static_cast<std::int16_t>(
        static_cast<unsigned char>(pcm[i]) | (static_cast<unsigned char>(pcm[i + 1]) << 8)))));
    EXPECT_LT(loudest, 2) << "silence";
}

// A full disk, on a small file system of its own (mounting needs root; skipped otherwise).
TEST_F(FilmRecording, AFullDiskEndsWithItsReasonAndKeepsTheEarlierFilm) {
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    const fs::path small = root / "small";
    fs::create_directories(small);
    if (::geteuid() != 0 || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=2m") != 0) GTEST_SKIP() << "cannot mount a small disk";
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};
    FilePaths::SetPersistentDataPath(small.string());
    std::ofstream(small / "untitled_video.mp4", std::ios::binary) << "an earlier film";
    {
        // Leaves about 200 KB: less than the sound of the film takes.
        std::ofstream filler(small / "filler", std::ios::binary);
        const std::vector<char> block(64 * 1024, 'x');
        for (int i = 0; i < 28 && filler; ++i) filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    ASSERT_NO_FATAL_FAILURE(Open(Document({Flash(3000), Flash(3000)})));
    const auto [outcome, answer] = Record();
    EXPECT_EQ(outcome, "rejected") << answer.dump();
    EXPECT_NE(answer.value("reason", "").find("Not enough disk space"), std::string::npos) << answer.dump();
    EXPECT_EQ(Current(), S::EditState);
    EXPECT_EQ(ReadBytes(small / "untitled_video.mp4").size(), 15u) << "the earlier film is kept";
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(small)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"filler", "untitled_video.mp4"})) << "the failed recording left nothing behind";
    FilePaths::SetPersistentDataPath(Persistent().string());
}

// The selected instruction as an animated image, saved into the films folder.
TEST_F(FilmRecording, AnAnimatedImageOfTheSelectedInstructionIsSaved) {
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    ASSERT_NO_FATAL_FAILURE(Open(Document({Flash(1000), Flash(1500), Flash(1000)})));
    JSPromise select = Promise();
    bool selected = false;
    manager->AddManuscriptAction(std::make_shared<UpdatePacket>(nullptr, 1, false, UpdatePacketType::Select, std::nullopt,
                                                                [&](bool, const engine::Json&, Manuscript*) { selected = true; }));
    ASSERT_TRUE(Until([&] { return selected; }));
    JSPromise gif = Promise();
    Send(A::ExportGIF, gif);
    ASSERT_TRUE(Until([&] { return gif.IsResolved(); }, 120.0));
    const auto [outcome, answer] = Outcome(gif);
    ASSERT_EQ(outcome, "resolved") << answer.dump();
    EXPECT_EQ(answer["message"], "Success");
    // Named as the manuscript is, as its films are.
    const fs::path image = root / "films" / "Film.gif";
    EXPECT_EQ(fs::path(answer.value("path", "")), image);
    ASSERT_TRUE(fs::is_regular_file(image));
    const std::string probe = Probe(image, "v:0", "codec_name,nb_read_frames,width");
    EXPECT_EQ(Field(probe, "codec_name"), "gif") << probe;
    EXPECT_EQ(Field(probe, "width"), std::to_string(FILM_WIDTH));
    // 1.5 s at 20 frames per second: only the selected instruction.
    EXPECT_NEAR(std::atoi(Field(probe, "nb_read_frames").c_str()), 30, 2) << probe;
    EXPECT_EQ(Current(), S::EditState);
    EXPECT_EQ(engine::Time::CaptureDeltaTime(), 0.0f);
}

} // namespace
} // namespace qv
