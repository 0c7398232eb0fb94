// Frames per second of the renderer at 1280 x 720: a lit scene with textured boxes and skinned
// strips, the post-processing pass through the global post-render material, and (in the second
// case) the read-back a recording does every frame.
#include "engine/tests/MeshShapes.h"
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
using namespace engine::testshapes;

namespace {

constexpr int W = 1280, H = 720;

struct BenchScene {
    Scene scene;
    std::unique_ptr<Mesh> box = MakeBox(1.0f), limb = MakeLimb();
    Texture2D checker{64, 64, TextureFormat::RGBA32, true};
    Material lit{"Quorvane/QuorvaneMobile-Character-CG"};
    Material post{"Quorvane/QuorvaneMobile-GlobalPostRender-CG"};
    RenderTexture input{W, H, 24};
    RenderTexture output{W, H, 0};
    Camera* camera = nullptr;
    std::vector<Transform*> elbows;

    BenchScene() {
        std::vector<Color> px;
        for (int i = 0; i < 64 * 64; ++i) px.push_back(((i / 8) + (i / 512)) % 2 ? Color::White() : Color(0.8f, 0.2f, 0.2f));
        checker.SetPixels(px);
        checker.Apply();
        lit.SetMainTexture(&checker);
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
        camera->AddRenderImageStep([this](RenderTexture& src, RenderTexture& dst) {
            Graphics::Blit(&src, &output, post);
            Graphics::Blit(&output, &dst);
        });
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
    }

    void Frame(int frame) {
        for (Transform* e : elbows) e->SetLocalEulerAngles({0, 0, static_cast<float>(frame % 90)});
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
            RenderTexture::SetActive(&s.output);
            frame.ReadPixels(Rect(0, 0, W, H), 0, 0);
            RenderTexture::SetActive(nullptr);
        }
        Graphics::Finish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(Graphics::DeviceName());
}

BENCHMARK(BM_RenderFrames)->Arg(0)->Arg(1)->ArgName("readback")->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
