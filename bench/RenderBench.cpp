// Frames per second of the renderer at 1280 x 720: a lit scene with textured boxes and skinned
// strips, the post-processing pass through the global post-render material, and (in the second
// case) the read-back a recording does every frame.
#include "BenchCrowd.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Light.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr int W = 1280, H = 720;

// Member order matters: crowd is constructed from scene, so scene must be declared before it. The
// camera's image step captures this, so the object has to stay at one address while the camera can
// render.
struct BenchScene {
    Scene scene;
    bench::BenchCrowd crowd{scene};
    Material post{"Quorvane/QuorvaneMobile-GlobalPostRender-CG"};
    RenderTexture input{W, H, 24};
    RenderTexture output{W, H, 0};
    Camera* camera = nullptr;

    BenchScene() {
        // Every effect starts from its _OFF keyword. Vignette_OFF is then disabled before
        // Vignette_ON is enabled, so that the two are not set together.
        for (const char* f : {"FXAA", "Vignette", "BlackAndWhite", "Sepia", "Bloom", "Sevents", "Blur", "Fade", "FadeP", "FadeBl"}) {
            post.EnableKeyword(std::string(f) + "_OFF");
        }
        post.DisableKeyword("Vignette_OFF");
        post.EnableKeyword("Vignette_ON");
        post.SetFloat("_Fade", 1.0f);

        Object* cam = scene.CreateObject("Camera");
        cam->GetTransform().SetPosition({0, 3, -12});
        cam->GetTransform().LookAt(Vector3(0, 1, 0));
        camera = cam->AddComponent<Camera>();
        camera->SetTargetTexture(&input);
        // The image goes through post into output and is then copied on to dst. The stop at output
        // leaves the finished frame where BM_RenderFrames can read it back.
        camera->AddRenderImageStep([this](RenderTexture& src, RenderTexture& dst) {
            Graphics::Blit(&src, &output, post);
            Graphics::Blit(&output, &dst);
        });
    }

    void Frame(int frame) {
        crowd.Pose(frame);
        camera->Render();
    }
};

void BM_RenderFrames(benchmark::State& state) {
    BenchScene s;
    const bool readBack = state.range(0) != 0;
    Texture2D frame(W, H, TextureFormat::RGB24, false);
    int n = 0;
    for (auto _ : state) {
        s.Frame(n++);
        if (readBack) {
            // ReadPixels is given no source, so output is made the active target for it and
            // released again before the next frame.
            RenderTexture::SetActive(&s.output);
            frame.ReadPixels(Rect(0, 0, W, H), 0, 0);
            RenderTexture::SetActive(nullptr);
        }
        // Inside the timed loop, so any waiting done here counts towards the frame that caused it.
        Graphics::Finish();
    }
    // kIsRate divides the count by the elapsed time, wall-clock here through UseRealTime: 300
    // frames in 5 s give 60.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(Graphics::DeviceName());
}

// The fixed count makes both cases draw the same poses, 0 to 299.
BENCHMARK(BM_RenderFrames)->Arg(0)->Arg(1)->ArgName("readback")->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
