// What one frame of the shipped template "A Morning Visit" costs at 1280 x 720: the film played on
// its clock through the capture renderer, every frame read back as the recorder has it.
//  - BM_TemplateFrame: CPU and wall per frame over all threads.
//  - BM_TemplatePasses: a few frames with the device timed around each clear, draw and copy,
//    summed by target, by shader and by shader and mesh (printed as tables; run it with
//    LP_NUM_THREADS=1 so that the device's time is its CPU).
// Reference pictures: QV_TEMPLATE_FRAMES_OUT=DIR writes the frames at the film times below as PNG,
// QV_TEMPLATE_FRAMES_REF=DIR compares them with the ones there (mean absolute difference per
// channel, and the largest difference after an 8 x 8 box blur, both 0-255).
#include "app/tests/TemplateProgramFixture.h"

#include "content/PlotContent.h"
#include "host/files/NormalFileWrapper.h"
#include "host/screen/ScreenPresenter.h"
#include "host/startup/CaptureRenderingService.h"
#include "host/startup/ContentServiceProvider.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/ManuscriptStateMachine.h"
#include "render/IRecordingPreview.h"
#include "render/LinuxRecorder.h"
#include "render/RecordingStates.h"
#include "render/RenderCaptureStorage.h"
#include "render/ShaderLibrary.h"

#include "engine/Graphics.h"
#include "engine/Image.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/PixelReadback.h"
#include "engine/PngCodec.h"
#include "engine/ReadbackPixels.h"
#include "engine/Texture.h"
#include "engine/Time.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

namespace {

using namespace qv;
using A = ManuscriptAction;
using test::PageHost;
using test::StagePreview;
using Clock = std::chrono::steady_clock;

constexpr int W = 1280, H = 720;
// Film frames (at 30 per second) kept as reference pictures and timed pass by pass.
constexpr int PICTURES[] = {15, 75, 140, 200, 260, 320, 380};

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double ProcessCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool IsPicture(int frame) { return std::find(std::begin(PICTURES), std::end(PICTURES), frame) != std::end(PICTURES); }

// The program in-process with the template open in its edit state.
class Program : public test::TemplateProgramFixture {
public:
    void TestBody() override {}

    bool Open() {
        // The page has started, as in the program once it is up: no splash over the screen.
        StartStage("qv-template-frame-bench-", W, H, true, true);
        return CopyTemplate() && OpenCopy();
    }

    void Close() { TearDown(); }

    int Frames() { return (manager->GetActiveManuscript()->GetPlayTimeMS() * RecorderBase::FRAMERATE + 999) / 1000; }

    // The film on its clock through the capture renderer, each frame read back. before(frame) runs
    // ahead of each frame's step, after(frame, seconds, cpu) once it is done; picture(frame, rgba)
    // gets the read-back of the frames in PICTURES.
    template <class Before, class After, class Picture>
    void Play(Before before, After after, Picture picture) {
        const int frames = Frames();
        stage.preview->TogglePreview(false);
        stage.active = stage.capture;
        stage.capture->TogglePreview(true);
        stage.manual = true;
        engine::Time::SetCaptureDeltaTime(1.0f / RecorderBase::FRAMERATE);
        manager->StartPlayback(true, nullptr, nullptr);
        int rendered = 0;
        {
            engine::PixelReadback readBack(LinuxRecorder::READBACK_DEPTH);
            const RenderEvent::Handle hook = stage.capture->AddOnInternalPostRenderCallback([&] {
                if (rendered >= frames) return;
                const int frame = rendered;
                readBack.RequestKept(*stage.capture->ActiveOutput(), [&picture, frame](std::unique_ptr<engine::ReadbackPixels> rgba, int w, int h) {
                    if (IsPicture(frame)) picture(frame, *rgba, w, h);
                });
            });
            int step = 0;
            while (manager->IsPlaybackRunning() && step < frames) {
                before(step);
                page->SendRaw(R"({"type":"frameShown"})");
                const double cpu = ProcessCpu();
                const auto start = Clock::now();
                Frame();
                RenderTime::UpdateCurrentTimeMS(1.0f / RecorderBase::FRAMERATE);
                ++rendered;
                after(step, Since(start), ProcessCpu() - cpu);
                ++step;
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
        for (int i = 0; i < 10; ++i) Frame();
    }
};

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Rows bottom first as read back, RGBA.
engine::Image ToImage(const engine::ReadbackPixels& rgba, int w, int h) {
    std::vector<engine::Color32> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const auto bytes = rgba.Bytes();
    std::memcpy(px.data(), bytes.data(), std::min(bytes.size(), px.size() * 4));
    for (auto& p : px) p.a = 255;
    return engine::Image(w, h, std::move(px));
}

struct Difference {
    double mean = 0.0;     // mean absolute difference per channel
    double blurred = 0.0;  // largest channel difference of the 8 x 8 box-blurred pictures
};

Difference Compare(const engine::Image& a, const engine::Image& b) {
    Difference d;
    if (a.Width() != b.Width() || a.Height() != b.Height()) return {255.0, 255.0};
    const int w = a.Width(), h = a.Height();
    double sum = 0.0;
    constexpr int B = 8;
    for (int by = 0; by + B <= h; by += B / 2) {
        for (int bx = 0; bx + B <= w; bx += B / 2) {
            double da[3] = {0, 0, 0};
            for (int y = by; y < by + B; ++y) {
                const engine::Color32* ra = a.Row(y) + bx;
                const engine::Color32* rb = b.Row(y) + bx;
                for (int x = 0; x < B; ++x) {
                    da[0] += ra[x].r - rb[x].r;
                    da[1] += ra[x].g - rb[x].g;
                    da[2] += ra[x].b - rb[x].b;
                }
            }
            for (double c : da) d.blurred = std::max(d.blurred, std::abs(c) / (B * B));
        }
    }
    for (int y = 0; y < h; ++y) {
        const engine::Color32* ra = a.Row(y);
        const engine::Color32* rb = b.Row(y);
        for (int x = 0; x < w; ++x) {
            sum += std::abs(ra[x].r - rb[x].r) + std::abs(ra[x].g - rb[x].g) + std::abs(ra[x].b - rb[x].b);
        }
    }
    d.mean = sum / (3.0 * w * h);
    return d;
}

// Writes or compares the reference pictures as the environment asks.
class Pictures {
public:
    // Only the first run in a process: a film is made by a fresh program, and a second playback
    // in the same process does not repeat the first one exactly.
    explicit Pictures(bool first) : out_(first ? Env("QV_TEMPLATE_FRAMES_OUT") : ""), ref_(first ? Env("QV_TEMPLATE_FRAMES_REF") : "") {
        if (!out_.empty()) std::filesystem::create_directories(out_);
    }

    void operator()(int frame, const engine::ReadbackPixels& rgba, int w, int h) {
        if (out_.empty() && ref_.empty()) return;
        const engine::Image image = ToImage(rgba, w, h);
        const std::string name = "frame" + std::to_string(frame) + ".png";
        if (!out_.empty()) engine::PngCodec::Save(image, std::filesystem::path(out_) / name);
        if (ref_.empty()) return;
        const auto reference = engine::PngCodec::Load(std::filesystem::path(ref_) / name);
        const Difference d = reference ? Compare(image, *reference) : Difference{255.0, 255.0};
        std::printf("picture %-14s mean abs diff %.3f, max blurred diff %.2f\n", name.c_str(), d.mean, d.blurred);
        worstMean = std::max(worstMean, d.mean);
        worstBlurred = std::max(worstBlurred, d.blurred);
        ++compared;
    }

    double worstMean = 0.0, worstBlurred = 0.0;
    int compared = 0;

private:
    std::string out_, ref_;
};

void BM_TemplateFrame(benchmark::State& state) {
    Program program;
    if (!program.Open()) {
        state.SkipWithError("the template did not open");
        program.Close();
        return;
    }
    for (auto _ : state) {
        static int runs = 0;
        Pictures pictures(runs++ == 0);
        double cpu = 0.0, wall = 0.0;
        int frames = 0;
        program.Play([](int) {}, [&](int, double s, double c) { wall += s, cpu += c, ++frames; }, std::ref(pictures));
        frames = std::max(frames, 1);
        state.counters["frames"] = frames;
        state.counters["cpu_ms_per_frame"] = 1000.0 * cpu / frames;
        state.counters["wall_ms_per_frame"] = 1000.0 * wall / frames;
        if (pictures.compared > 0) {
            state.counters["worst_mean_diff"] = pictures.worstMean;
            state.counters["worst_blurred_diff"] = pictures.worstBlurred;
        }
    }
    state.SetLabel(engine::Graphics::DeviceName());
    program.Close();
}

std::string TargetName(const engine::RenderTexture* t) {
    if (!t) return "?";
    std::string name = t->Name().empty() ? "temporary" : t->Name();
    return name + " " + std::to_string(t->Width()) + "x" + std::to_string(t->Height()) +
           (t->AntiAliasing() > 1 ? " msaa" + std::to_string(t->AntiAliasing()) : "");
}

void PrintTable(const char* title, const std::map<std::string, std::pair<double, int>>& rows, int frames) {
    std::vector<std::pair<std::string, std::pair<double, int>>> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
    std::printf("\n%-90s %10s %8s\n", title, "ms/frame", "calls");
    for (const auto& [key, value] : sorted) {
        std::printf("%-90s %10.2f %8.1f\n", key.c_str(), 1000.0 * value.first / frames, static_cast<double>(value.second) / frames);
    }
}

void BM_TemplatePasses(benchmark::State& state) {
    Program program;
    if (!program.Open()) {
        state.SkipWithError("the template did not open");
        program.Close();
        return;
    }
    for (auto _ : state) {
        std::map<std::string, std::pair<double, int>> byTarget, byShader, byMesh;
        double timed = 0.0, whole = 0.0;
        int frames = 0;
        program.Play(
            [](int frame) { engine::Graphics::SetTimedRecording(IsPicture(frame)); },
            [&](int frame, double seconds, double) {
                if (!IsPicture(frame)) return;
                if (frame == PICTURES[3]) {
                    std::printf("\ndraw order of frame %d\n", frame);
                    for (const engine::DrawRecord& d : engine::Graphics::Draws()) {
                        std::printf("  %8.2f ms  %s | %s\n", 1000.0 * d.seconds, d.shader.c_str(), d.material ? d.material->Name().c_str() : "");
                    }
                }
                for (const engine::DrawRecord& d : engine::Graphics::Draws()) {
                    const std::string shader = d.kind == engine::DrawRecord::Kind::Clear ? "(clear)" : d.shader;
                    const std::string mesh = d.mesh ? d.mesh->Name() : "";
                    const std::string material = d.material ? d.material->Name() : "";
                    auto add = [&](auto& table, const std::string& key) {
                        table[key].first += d.seconds;
                        table[key].second += 1;
                    };
                    add(byTarget, TargetName(d.target));
                    add(byShader, shader);
                    add(byMesh, shader + " | " + mesh + " | " + material);
                    timed += d.seconds;
                }
                whole += seconds;
                ++frames;
                engine::Graphics::SetTimedRecording(false);
            },
            [](int, const engine::ReadbackPixels&, int, int) {});
        frames = std::max(frames, 1);
        PrintTable("by target", byTarget, frames);
        PrintTable("by shader", byShader, frames);
        PrintTable("by shader | mesh | material", byMesh, frames);
        std::printf("\ntimed device work %.2f ms/frame of %.2f ms/frame\n", 1000.0 * timed / frames, 1000.0 * whole / frames);
        state.counters["device_ms_per_frame"] = 1000.0 * timed / frames;
        state.counters["frame_ms"] = 1000.0 * whole / frames;
    }
    state.SetLabel(engine::Graphics::DeviceName());
    program.Close();
}

BENCHMARK(BM_TemplateFrame)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TemplatePasses)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
