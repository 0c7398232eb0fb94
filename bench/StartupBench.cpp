// Start-up as the program makes it, in-process: the program's folders, content types and
// services, its cameras and host, and a page that calls "UIInitialized" once it is served; then
// the frames after it while the shader variants are built a few milliseconds a frame, as main.cpp
// does. The graphics driver loads once per process, so only a fresh process measures a cold start:
// run the bench a few times (each run is one start).
// Counters: seconds to the page's "UIInitialized" answer, the frames of the warm-up after it and
// the longest of them in milliseconds.
#include "app/tests/ProgramFixture.h"

#include "engine/Graphics.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class Program : public qv::test::ProgramFixture {
public:
    void TestBody() override {}

    // Seconds to "UIInitialized", or a negative number when the page got no answer.
    double Start() {
        const auto start = Clock::now();
        MakeDataFolders("qv-startup-bench-");
        qv::ProgramFolders::KeepShaderCache();
        InstallServices();
        StartWithCameras();
        OpenPage(*mainView);
        const viewkit::FakePage::CallResult answer = page->Call("UIInitialized");
        return answer.answered && answer.error.empty() ? Since(start) : -1.0;
    }

    // Frames until every variant is built: how many and the longest, in seconds.
    std::pair<int, double> WarmUp(double budget) {
        int frames = 0;
        double longest = 0.0;
        for (bool done = false; !done && frames < 10000; ++frames) {
            const auto start = Clock::now();
            Frame();
            done = engine::Graphics::WarmUpShadersFor(budget);
            longest = std::max(longest, Since(start));
        }
        return {frames, longest};
    }

    void Close() { TearDown(); }
};

void BM_StartToUIInitialized(benchmark::State& state) {
    for (auto _ : state) {
        Program program;
        const double seconds = program.Start();
        if (seconds < 0.0) {
            state.SkipWithError("the page got no answer to UIInitialized");
            program.Close();
            break;
        }
        const auto [frames, longest] = program.WarmUp(0.006);
        state.counters["ui_initialized_s"] = seconds;
        state.counters["warm_up_frames"] = frames;
        state.counters["longest_frame_ms"] = longest * 1000.0;
        program.Close();
    }
}

BENCHMARK(BM_StartToUIInitialized)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
