// Frames per second of the preview renderer at 1280 x 720: a lit scene of textured boxes and
// skinned limbs, run frame by frame through the loop; the preview's post-processing pass through
// the global post-render material, and (in the second case) the frame grab reading every
// finished frame back.
#include "engine/tests/MeshShapes.h"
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
using namespace engine::testshapes;

namespace {

constexpr int W = 1280, H = 720;
constexpr int FRAMES = 300;

struct PreviewScene {
    Scene scene;
    Loop loop{scene};
    FrameStepper stepper{loop};
    qv::ShaderLibrary library;
    std::unique_ptr<Mesh> box = MakeBox(1.0f), limb = MakeLimb();
    Texture2D checker{64, 64, TextureFormat::RGBA32, true};
    Material lit{"Quorvane/QuorvaneMobile-Character-CG"};
    qv::PreviewRenderer* preview = nullptr;
    std::vector<Transform*> elbows;
    int frame = 0;

    PreviewScene() {
        loop.SetRenderCallback([] { Camera::RenderAll(); });
        std::vector<Color> px;
        for (int i = 0; i < 64 * 64; ++i) px.push_back(((i / 8) + (i / 512)) % 2 ? Color::White() : Color(0.8f, 0.2f, 0.2f));
        checker.SetPixels(px);
        checker.Apply();
        lit.SetMainTexture(&checker);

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

        scene.CreateObject("Sun")->AddComponent<Light>()->GetTransform().SetEulerAngles({50, -30, 0});
        for (int i = 0; i < 100; ++i) {
            Object* o = scene.CreateObject("Box");
            o->GetTransform().SetPosition({static_cast<float>(i % 10) - 4.5f, 0.5f, static_cast<float>(i / 10)});
            o->AddComponent<MeshFilter>()->SetSharedMesh(box.get());
            o->AddComponent<MeshRenderer>()->SetSharedMaterial(&lit);
        }
        for (int i = 0; i < 10; ++i) {
            Object* o = scene.CreateObject("Limb");
            o->GetTransform().SetPosition({static_cast<float>(i) - 4.5f, 1, -2});
            auto* r = o->AddComponent<SkinnedMeshRenderer>();
            Object* b0 = scene.CreateObject("B0", &o->GetTransform());
            Object* b1 = scene.CreateObject("B1", &b0->GetTransform());
            b1->GetTransform().SetLocalPosition({0, 1, 0});
            limb->SetBindposes({b0->GetTransform().WorldToLocalMatrix() * o->GetTransform().LocalToWorldMatrix(),
                                b1->GetTransform().WorldToLocalMatrix() * o->GetTransform().LocalToWorldMatrix()});
            r->SetSharedMesh(limb.get());
            r->SetBones({&b0->GetTransform(), &b1->GetTransform()});
            r->SetSharedMaterial(&lit);
            elbows.push_back(&b1->GetTransform());
        }

        stepper.Step();
        preview->Initialize(W, H);
        preview->TogglePreview(true);
        stepper.Step();
    }

    void Frame() {
        ++frame;
        for (Transform* e : elbows) e->SetLocalEulerAngles({0, 0, static_cast<float>(frame % 90)});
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
