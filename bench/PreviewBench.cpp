// Frames per second of the preview renderer at 1280 x 720: a lit scene of textured boxes and
// skinned limbs, run frame by frame through the loop; the preview's post-processing pass through
// the global post-render material, and (in the second case) the frame grab reading every
// finished frame back.
#include "BenchCrowd.h"
#include "render/PreviewRenderer.h"

#include "host/ShaderLibrary.h"

#include "engine/Camera.h"
#include "engine/FrameStepper.h"
#include "engine/Graphics.h"
#include "engine/Light.h"
#include "engine/Loop.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace engine;

namespace {

constexpr int W = 1280, H = 720;
constexpr int FRAMES = 300;

struct PreviewScene {
    Scene scene;
    Loop loop{scene};
    FrameStepper stepper{loop};
    qv::ShaderLibrary library;
    bench::BenchCrowd crowd{scene};
    qv::PreviewRenderer* preview = nullptr;
    int frame = 0;

    PreviewScene() {
        loop.SetRenderCallback([] { Camera::RenderAll(); });
        Object* cam = scene.CreateObject("PreviewCamera");
        cam->GetTransform().SetPosition({0, 3, -12});
        cam->GetTransform().LookAt(Vector3(0, 1, 0));
        cam->AddComponent<Camera>();
        preview = cam->AddComponent<qv::PreviewRenderer>();
        preview->SetPostProcessingMaterial(qv::PreviewRenderer::CreatePostProcessingMaterial(*library.GetShader("PreviewBlit")));
        preview->EnablePostProcessing();
        preview->ResetPostprocessingFade();
        Material& post = *preview->GetPostProcessingMaterial();
        post.DisableKeyword("Vignette_OFF");
        post.EnableKeyword("Vignette_ON");

        stepper.Step();
        preview->Initialize(W, H);
        preview->TogglePreview(true);
        stepper.Step();
    }

    void Frame() {
        ++frame;
        crowd.Pose(frame);
        stepper.Step();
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
