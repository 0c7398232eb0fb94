// Recording the shipped template "A Morning Visit" at 1280 x 720, in one run: render only (the
// template played on the film's clock through the capture renderer, every frame read back), encode
// only (frames of it through the encoder with the film's settings), whole in one piece (the
// recording state from "BeginExport" to its answer: sound, thumbnail, frames, encoder and muxer)
// and whole in segments (the same, as many as the recorder chooses on this machine, joined by the
// muxer), once cold (no standby worker waits: the first recording after the editor opened at once)
// and once as a user records again a few seconds later (the standby workers started after the
// last recording wait). Every whole films in worker processes of the built program, as the program
// does. The program's services, page and screen presenter are there as in the program; the page
// draws every picture at once.
// Counters: seconds of each, whole / max(render, encode) for the one-piece and the warm segmented
// recording, how many times faster than real time each whole recording is, the segments used and
// the standbys waiting, the film's seconds and the CPU seconds of each over all threads (the
// workers' included; a standby's time before its job counts when it ends).
#include "app/tests/TemplateProgramFixture.h"

#include "content/PlotContent.h"
#include "host/files/NormalFileWrapper.h"
#include "host/screen/ScreenPresenter.h"
#include "host/startup/CaptureRenderingService.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/startup/IContentManager.h"
#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/ManuscriptStateMachine.h"
#include "app/ProgramFolders.h"
#include "host/files/FilePaths.h"
#include "native/QuorvaneCapture.h"
#include "render/IRecordingPreview.h"
#include "render/FilmWorkerStandbys.h"
#include "render/LinuxRecorder.h"
#include "render/RecordingStates.h"
#include "render/RenderCaptureStorage.h"
#include "render/ScreenCaptureBase.h"
#include "render/ShaderLibrary.h"

#include "engine/Graphics.h"
#include "engine/PixelReadback.h"
#include "engine/ReadbackPixels.h"
#include "engine/Time.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include <sys/resource.h>

namespace {

using namespace qv;
using A = ManuscriptAction;
using test::PageHost;
using test::StagePreview;
using Clock = std::chrono::steady_clock;

constexpr int W = 1280, H = 720;
// Frames of the template kept for the encode-only run, spread over the film.
constexpr int KEPT = 40;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double ProcessCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds of the worker processes that have ended.
double ChildrenCpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// The program in-process with the template open in its edit state.
class Program : public test::TemplateProgramFixture {
public:
    void TestBody() override {}

    bool Open() {
        StartStage("qv-template-bench-", W, H, true, true);
        const std::optional<engine::Json> ordered = CopyTemplate();
        if (!ordered) return false;
        // The segment workers open it from the program's manuscripts folder, as the program keeps it.
        std::filesystem::create_directories(FilePaths::LocalPlotsDataPath());
        std::ofstream(std::filesystem::path(FilePaths::LocalPlotsDataPath()) / (id + ".quordoc")) << ordered->dump(2);
        LinuxRecorder::SetWorkerProgram((ProgramFolders::DataFolder() / ".." / ".." / "app" / "quorvane").lexically_normal().string());
        return OpenCopy();
    }

    void Close() { TearDown(); }

    int LengthMS() { return manager->GetActiveManuscript()->GetPlayTimeMS(); }
    std::filesystem::path Root() const { return root; }

    // The template played on the film's clock through the capture renderer, each frame read back
    // as the recorder has them; a few frames kept.
    void RenderOnly(std::vector<std::vector<std::uint8_t>>& kept) {
        const int frames = (LengthMS() * RecorderBase::FRAMERATE + 999) / 1000;
        const int every = std::max(1, frames / KEPT);
        stage.preview->TogglePreview(false);
        stage.active = stage.capture;
        stage.capture->TogglePreview(true);
        stage.manual = true;
        engine::Time::SetCaptureDeltaTime(1.0f / RecorderBase::FRAMERATE);
        manager->StartPlayback(true, nullptr, nullptr);
        int rendered = 0;
        std::size_t filled = 0;
        {
            engine::PixelReadback readBack(LinuxRecorder::READBACK_DEPTH);
            const RenderEvent::Handle hook = stage.capture->AddOnInternalPostRenderCallback([&] {
                RenderTime::UpdateCurrentTimeMS(1.0f / RecorderBase::FRAMERATE);
                if (rendered >= frames) return;
                const bool keep = rendered % every == 0;
                readBack.RequestKept(*stage.capture->ActiveOutput(), [&kept, &filled, keep](std::unique_ptr<engine::ReadbackPixels> rgba, int, int) {
                    if (keep && filled < kept.size()) {
                        const auto bytes = rgba->Bytes();
                        kept[filled++].assign(bytes.begin(), bytes.end());
                    }
                });
                ++rendered;
            });
            while (manager->IsPlaybackRunning() && rendered < frames) {
                page->SendRaw(R"({"type":"frameShown"})");
                Frame();
            }
            readBack.Flush();
            stage.capture->RemoveOnPostRenderCallback(hook);
        }
        manager->StopPlayback();
        engine::Time::SetCaptureDeltaTime(0.0f);
        stage.manual = false;
        stage.capture->TogglePreview(false);
        stage.active = stage.preview;
        stage.preview->TogglePreview(true);
        kept.resize(filled);
        for (int i = 0; i < 10; ++i) Frame();
    }

    // The film through the recording state, from the page's "BeginExport" to its answer, in that
    // many segments (0: as many as the recorder chooses).
    bool Whole(int segments) {
        if (segments > 0) {
            setenv(LinuxRecorder::SEGMENTS_SETTING, std::to_string(segments).c_str(), 1);
        } else {
            unsetenv(LinuxRecorder::SEGMENTS_SETTING);
        }
        JSPromise film = Promise();
        machine->ChangeManuscriptState(A::BeginExport, film, engine::Json::object(), engine::Json::array());
        Until([&] {
            page->SendRaw(R"({"type":"frameShown"})");
            return film.IsResolved();
        }, 900.0);
        Frame();
        const bool made = Answer(film).first == "resolved";
        if (!made) std::fprintf(stderr, "the film was not made: %s\n", Answer(film).second.dump().c_str());
        unsetenv(LinuxRecorder::SEGMENTS_SETTING);
        JSPromise back = Promise();
        machine->ChangeManuscriptState(A::CancelRecording, back, engine::Json::object(), engine::Json::array());
        for (int i = 0; i < 10; ++i) Frame();
        return made;
    }

    // Frames for that many seconds, as the editor runs them.
    void Idle(double seconds) {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < until) {
            page->SendRaw(R"({"type":"frameShown"})");
            Frame();
        }
    }

    JSPromise Promise() { return JSPromise(mainView->GetUIViewWrapper()); }
};

double EncodeOnly(const std::vector<std::vector<std::uint8_t>>& kept, int frames, const std::string& path) {
    const auto start = Clock::now();
    native::CreateEncoder(path.c_str(), W, H, ScreenCaptureBase::FILM_FRAME_RATE, ScreenCaptureBase::FILM_BIT_RATE,
                          ScreenCaptureBase::FILM_KEY_FRAME_INTERVAL);
    native::StartEncoding();
    native::CreateCapturer(W, H, 0, ScreenCaptureBase::FILM_FRAME_RATE);
    // Each kept frame stands for the run of frames around it, in order.
    const std::size_t count = kept.size();
    for (int i = 0; i < frames && count > 0; ++i) {
        const auto& px = kept[std::min(count - 1, static_cast<std::size_t>(i) * count / static_cast<std::size_t>(frames))];
        native::SetPixelBuffer(px.data(), static_cast<std::int32_t>(px.size()));
        native::DrawFrame();
        while (native::EncodeFrames(1) == 0) {
        }
    }
    native::DestroyCapturer();
    native::StopEncoding("");
    native::DestroyEncoder();
    return Since(start);
}

void BM_RecordTemplate(benchmark::State& state) {
    Program program;
    if (!program.Open()) {
        state.SkipWithError("the template did not open");
        program.Close();
        return;
    }
    const double filmSeconds = program.LengthMS() / 1000.0;
    const int frames = (program.LengthMS() * RecorderBase::FRAMERATE + 999) / 1000;
    for (auto _ : state) {
        std::vector<std::vector<std::uint8_t>> kept(KEPT);
        double cpu = ProcessCpu();
        auto start = Clock::now();
        program.RenderOnly(kept);
        const double render = Since(start);
        const double renderCpu = ProcessCpu() - cpu;

        cpu = ProcessCpu();
        const double encode = EncodeOnly(kept, frames, (program.Root() / "encode.mp4").string());
        const double encodeCpu = ProcessCpu() - cpu;
        kept.clear();

        cpu = ProcessCpu() + ChildrenCpu();
        start = Clock::now();
        if (!program.Whole(1)) {
            state.SkipWithError("the template was not recorded");
            break;
        }
        const double whole = Since(start);
        const double wholeCpu = ProcessCpu() + ChildrenCpu() - cpu;

        // Cold: every worker starts from nothing, as in a program whose editor has just opened.
        LinuxRecorder::EndStandbys();
        start = Clock::now();
        if (!program.Whole(0)) {
            state.SkipWithError("the template was not recorded in segments");
            break;
        }
        const double segmentedCold = Since(start);

        // As the user records again a few seconds later: the workers started after the last
        // recording wait.
        program.Idle(3.0);
        const int standbys = LinuxRecorder::Standbys().Waiting();
        cpu = ProcessCpu() + ChildrenCpu();
        start = Clock::now();
        if (!program.Whole(0)) {
            state.SkipWithError("the template was not recorded in segments");
            break;
        }
        const double segmented = Since(start);
        const double segmentedCpu = ProcessCpu() + ChildrenCpu() - cpu;

        state.counters["film_s"] = filmSeconds;
        state.counters["render_s"] = render;
        state.counters["encode_s"] = encode;
        state.counters["whole_s"] = whole;
        state.counters["whole_vs_parts"] = whole / std::max(render, encode);
        state.counters["x_realtime"] = filmSeconds / whole;
        state.counters["segmented_s"] = segmented;
        state.counters["segmented_vs_parts"] = segmented / std::max(render, encode);
        state.counters["segmented_x_realtime"] = filmSeconds / segmented;
        state.counters["segmented_cold_s"] = segmentedCold;
        state.counters["segmented_cold_x_realtime"] = filmSeconds / segmentedCold;
        state.counters["standbys"] = standbys;
        state.counters["segments"] = LinuxRecorder::SegmentsFor(frames);
        state.counters["render_cpu_s"] = renderCpu;
        state.counters["encode_cpu_s"] = encodeCpu;
        state.counters["whole_cpu_s"] = wholeCpu;
        state.counters["segmented_cpu_s"] = segmentedCpu;
    }
    state.SetLabel(engine::Graphics::DeviceName());
    program.Close();
}

// The machine is shared: the median of three runs tells more than one.
BENCHMARK(BM_RecordTemplate)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
