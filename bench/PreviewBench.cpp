// Frames per second of the preview renderer at 1280 x 720: a lit scene of textured boxes and
// skinned limbs, run frame by frame through the loop; the preview's post-processing pass through
// the global post-render material, and (in the second case) the frame grab reading every
// finished frame back.
#include "CrowdStage.h"

#include "engine/Graphics.h"
#include "engine/Material.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

constexpr int W = 1280, H = 720;
constexpr int FRAMES = 300;

struct PreviewScene : bench::CrowdStage {
    PreviewScene() {
        preview->EnablePostProcessing();
        preview->ResetPostprocessingFade();
        Material& post = *preview->GetPostProcessingMaterial();
        post.DisableKeyword("Vignette_OFF");
        post.EnableKeyword("Vignette_ON");
        RunPreview(W, H, 1);
    }
};

void BM_PreviewFrames(benchmark::State& state) {
    PreviewScene s;
    if (state.range(0) != 0) s.preview->StartCapturing();
    for (auto _ : state) {
        s.Frame();
        Graphics::Finish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(Graphics::DeviceName());
}

BENCHMARK(BM_PreviewFrames)->Arg(0)->Arg(1)->ArgName("grab")->Iterations(FRAMES)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
