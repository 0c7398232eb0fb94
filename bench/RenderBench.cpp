// Frames per second of the renderer at 1280 x 720: a lit scene with textured boxes and skinned
// strips, the post-processing pass through the global post-render material, and (in the second
// case) the read-back a recording does every frame.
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

std::unique_ptr<Mesh> Box() {
    auto mesh = std::make_unique<Mesh>("Box");
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<std::uint32_t> tri;
    const Vector3 faces[6][2] = {{{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},
                                 {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}}};
    for (const auto& f : faces) {
        Vector3 c = f[0] * 0.5f, u = f[1] * 0.5f, r = Vector3::Cross(f[1], f[0] * -1.0f) * 0.5f;
        auto b = static_cast<std::uint32_t>(v.size());
        v.insert(v.end(), {c - r - u, c - r + u, c + r + u, c + r - u});
        n.insert(n.end(), 4, f[0]);
        uv.insert(uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        tri.insert(tri.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    mesh->SetVertices(v);
    mesh->SetNormals(n);
    mesh->SetUv(uv);
    mesh->SetTriangles(tri, 0);
    mesh->RecalculateBounds();
    return mesh;
}

// A strip of 40 rows over two bones, like a limb.
std::unique_ptr<Mesh> Limb() {
    auto mesh = std::make_unique<Mesh>("Limb");
    std::vector<Vector3> v;
    std::vector<BoneWeight> w;
    std::vector<std::uint32_t> tri;
    const int rows = 40;
    for (int i = 0; i <= rows; ++i) {
        float y = 2.0f * static_cast<float>(i) / rows, t = std::clamp((y - 0.8f) / 0.4f, 0.0f, 1.0f);
        for (float x : {-0.15f, 0.15f}) {
            v.push_back({x, y, 0});
            BoneWeight bw;
            bw.weight0 = 1 - t, bw.weight1 = t, bw.boneIndex1 = 1;
            w.push_back(bw);
        }
        if (i > 0) {
            auto b = static_cast<std::uint32_t>(i * 2);
            tri.insert(tri.end(), {b - 2, b, b + 1, b - 2, b + 1, b - 1});
        }
    }
    mesh->SetVertices(v);
    mesh->SetNormals(std::vector<Vector3>(v.size(), Vector3(0, 0, -1)));
    mesh->SetTriangles(tri, 0);
    mesh->SetBoneWeights(w);
    mesh->RecalculateBounds();
    return mesh;
}

struct BenchScene {
    Scene scene;
    std::unique_ptr<Mesh> box = Box(), limb = Limb();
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
