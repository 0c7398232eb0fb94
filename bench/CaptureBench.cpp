// Recording speed: 300 frames at 1280 x 720 rendered by the capture renderer, read back and
// encoded to H.264 through the frame capture, beside a render-only run (render and read back, the
// read-backs in flight as the recorder has them) and an encode-only run (the read-back frames
// through the encoder) in the same process.
// Counters: seconds of each run, capture / max(render, encode) (pipelining makes it near 1), how
// many times faster than real time the capture runs (300 frames are 10 s of film), and the CPU
// seconds each run took over all threads.
#include "CrowdStage.h"
#include "native/QuorvaneCapture.h"
#include "render/AndroidScreenCapture.h"
#include "render/LinuxRecorder.h"

#include "host/files/FilePaths.h"

#include "engine/Graphics.h"
#include "engine/PixelReadback.h"
#include "engine/ReadbackPixels.h"
#include "engine/Rect.h"
#include "engine/Texture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

using namespace engine;

namespace {

constexpr int W = 1280, H = 720;
constexpr int FRAMES = 300;
constexpr int FILM_SECONDS = FRAMES / qv::ScreenCaptureBase::FILM_FRAME_RATE;
// Distinct frames kept for the encode-only run (all 300 would take a gigabyte).
constexpr int KEPT = 30;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// CPU seconds of every thread of the process (renderer, encoder and x264 threads included): on a
// loaded machine the phases' CPU tells more than their wall time.
double ProcessCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct RecordingScene : bench::CrowdStage {
    RecordingScene() {
        AddCapture();
        RunPreview(160, 90, 1);
        capture->Initialize(W, H);
        Step(2);
        // Only the capture camera films while a recording runs. Its own frame grab stays off, as
        // in a recording: the frame capture reads each frame back itself.
        preview->TogglePreview(false);
        capture->TogglePreview(true);
        Step();
    }
};

void BM_RecordFilm(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "qv_capture_bench";
    std::filesystem::create_directories(folder);
    qv::FilePaths::SetPersistentDataPath(folder.string());
    RecordingScene s;
    std::vector<std::vector<std::uint8_t>> kept;

    for (auto _ : state) {
        // Render only: every frame rendered and read back, as the capture does before it hands over.
        // The kept frames' memory is made beforehand: allocating it is no part of rendering.
        kept.assign(KEPT, std::vector<std::uint8_t>(static_cast<std::size_t>(W) * H * 4));
        std::size_t filled = 0;
        auto start = Clock::now();
        double cpu = ProcessCpu();
        {
            PixelReadback readBack(qv::LinuxRecorder::READBACK_DEPTH);
            for (int i = 0; i < FRAMES; ++i) {
                s.Frame();
                const bool keep = i % (FRAMES / KEPT) == 0;
                readBack.RequestKept(*s.capture->ActiveOutput(), [&kept, &filled, keep](std::unique_ptr<ReadbackPixels> rgba, int, int) {
                    const auto bytes = rgba->Bytes();
                    if (keep && filled < kept.size() && bytes.size() == kept[filled].size()) {
                        std::copy(bytes.begin(), bytes.end(), kept[filled++].begin());
                    }
                });
            }
            readBack.Flush();
        }
        const double render = Since(start);
        const double renderCpu = ProcessCpu() - cpu;

        // Encode only: the same frames straight into the encoder.
        const auto encodeOnly = (folder / "encode.mp4").string();
        start = Clock::now();
        cpu = ProcessCpu();
        native::CreateEncoder(encodeOnly.c_str(), W, H, qv::ScreenCaptureBase::FILM_FRAME_RATE,
                              qv::ScreenCaptureBase::FILM_BIT_RATE, qv::ScreenCaptureBase::FILM_KEY_FRAME_INTERVAL);
        native::StartEncoding();
        native::CreateCapturer(W, H, 0, qv::ScreenCaptureBase::FILM_FRAME_RATE);
        for (int i = 0; i < FRAMES; ++i) {
            const auto& px = kept[static_cast<std::size_t>(i % KEPT)];
            native::SetPixelBuffer(px.data(), static_cast<std::int32_t>(px.size()));
            native::DrawFrame();
            while (native::EncodeFrames(1) == 0) {
            }
        }
        native::DestroyCapturer();
        native::StopEncoding("");
        native::DestroyEncoder();
        const double encode = Since(start);
        const double encodeCpu = ProcessCpu() - cpu;

        // Captured and encoded: the recorder's frame loop over the frame capture.
        start = Clock::now();
        cpu = ProcessCpu();
        {
            qv::AndroidScreenCapture capture("tempVideo.mp4", "tempAudio.wav");
            capture.InitCapturer(W, H, qv::ScreenCaptureBase::FILM_FRAME_RATE, qv::ScreenCaptureBase::FILM_BIT_RATE,
                                 qv::ScreenCaptureBase::FILM_KEY_FRAME_INTERVAL);
            capture.SetRenderTexture(s.capture);
            capture.SetReadbackDepth(qv::LinuxRecorder::READBACK_DEPTH);
            capture.StartCapturing();
            for (int i = 0; i < FRAMES; ++i) {
                capture.BeginCaptureFrame();
                s.Frame();
                capture.CaptureFrame();
                capture.EndCaptureFrame();
            }
            auto handle = s.capture->StartRoutine(capture.StopCapturing(true));
            while (s.capture->IsRoutineRunning(handle)) s.stepper.Step();
        }
        const double captured = Since(start);
        const double capturedCpu = ProcessCpu() - cpu;

        state.counters["render_s"] = render;
        state.counters["encode_s"] = encode;
        state.counters["capture_s"] = captured;
        state.counters["capture_vs_parts"] = captured / std::max(render, encode);
        state.counters["x_realtime"] = FILM_SECONDS / captured;
        state.counters["render_cpu_s"] = renderCpu;
        state.counters["encode_cpu_s"] = encodeCpu;
        state.counters["capture_cpu_s"] = capturedCpu;
    }
    state.SetLabel(Graphics::DeviceName());
    qv::FilePaths::SetPersistentDataPath("");
    std::filesystem::remove_all(folder);
}

// One run is at the mercy of whatever else the machine does: the median of five tells more.
BENCHMARK(BM_RecordFilm)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
