// Start-up as the program makes it, in-process: the program's folders, content types and
// services, its cameras and host, and a page that calls "UIInitialized" once it is served (while
// the catalogues still load); then the frames after it while the catalogues finish loading and
// the shader variants are built a few milliseconds a frame, as main.cpp does. The graphics driver loads once per process, so only the first start of a process is cold:
// run it a few times with --benchmark_filter=.../0 or .../1 (the driver's shader cache is a fresh
// folder each time, so every run compiles).
// Counters: seconds to the page's "UIInitialized" answer and to the catalogues loaded, the frames
// after it until both catalogues and every variant are there, and the longest of them in ms.
#include "app/tests/ProgramFixture.h"

#include "engine/Graphics.h"
#include "engine/Log.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class Program : public qv::test::ProgramFixture {
public:
    void TestBody() override {}

    // Seconds to "UIInitialized", or a negative number when the page got no answer.
    double Start(bool buildAllFirst) {
        const auto start = Clock::now();
        MakeDataFolders("qv-startup-bench-");
        qv::ProgramFolders::KeepShaderCache();
        InstallServices();
        // As the program did before: every variant built before the page is served.
        if (buildAllFirst) engine::Graphics::WarmUpShaders();
        // The page is served while the catalogues load.
        StartWithCameras(false);
        // The page loads once the program's view exists, and calls as soon as it is served.
        Until([this] { return mainView->viewCreated; }, 30.0);
        OpenPage(*mainView);
        Until([this] { return page->IsReady(); }, 30.0);
        engine::LogCapture log;
        page->Call("UIInitialized");
        // The call is an action, run by a following frame, which says so.
        const bool ran = Until([&log] { return log.Contains("UI initialized!"); }, 30.0);
        return ran ? Since(start) : -1.0;
    }

    // Frames until the catalogues have loaded and every variant is built: how many, the longest
    // in seconds, and the seconds until the catalogues were loaded.
    struct AfterPage {
        int frames = 0;
        double longest = 0.0;
        double loaded = -1.0;
    };
    AfterPage WarmUp(double budget, Clock::time_point started) {
        AfterPage after;
        for (bool done = false; !done && after.frames < 10000; ++after.frames) {
            const auto start = Clock::now();
            Frame();
            done = engine::Graphics::WarmUpShadersFor(budget);
            after.longest = std::max(after.longest, Since(start));
            if (ui->ResourcesAndViewsDone()) {
                if (after.loaded < 0.0) after.loaded = Since(started);
            } else {
                done = false;
            }
        }
        return after;
    }

    void Close() { TearDown(); }
};

void BM_StartToUIInitialized(benchmark::State& state) {
    for (auto _ : state) {
        Program program;
        const auto started = Clock::now();
        const double seconds = program.Start(state.range(0) != 0);
        if (seconds < 0.0) {
            state.SkipWithError("UIInitialized did not run");
            program.Close();
            break;
        }
        const auto after = program.WarmUp(0.006, started);
        state.counters["ui_initialized_s"] = seconds;
        state.counters["catalogues_loaded_s"] = after.loaded;
        state.counters["warm_up_frames"] = after.frames;
        state.counters["longest_frame_ms"] = after.longest * 1000.0;
        program.Close();
    }
}

// 0: the variants built over the frames after the page, as the program does; 1: all of them
// before it, for comparison. Each is one start: run one of them per process for a cold one.
BENCHMARK(BM_StartToUIInitialized)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
