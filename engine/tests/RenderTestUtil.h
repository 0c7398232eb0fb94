#pragma once
// Scenes and images shared by the rendering tests.
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Light.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Shader.h"
#include "engine/Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace rendertest {

using namespace engine;

// Skips the calling test where no OpenGL device could start.
#define QV_REQUIRE_GL()                                                                  \
    do {                                                                                 \
        if (::engine::Graphics::Backend() != ::engine::GraphicsBackend::OpenGL) {        \
            GTEST_SKIP() << "no OpenGL device";                                          \
        }                                                                                \
    } while (0)

// An axis-aligned box with outward, clockwise faces, a normal and a 0..1 UV square per face.
inline std::unique_ptr<Mesh> MakeBox(Vector3 size) {
    auto mesh = std::make_unique<Mesh>("Box");
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<std::uint32_t> tri;
    const Vector3 h = size * 0.5f;
    const Vector3 faces[6][2] = {{{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},
                                 {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}}};
    for (const auto& f : faces) {
        Vector3 normal = f[0], up = f[1];
        Vector3 right = Vector3::Cross(up, normal * -1.0f);
        Vector3 c = Vector3::Scale(normal, h), r = Vector3::Scale(right, h), u = Vector3::Scale(up, h);
        auto base = static_cast<std::uint32_t>(v.size());
        v.insert(v.end(), {c - r - u, c - r + u, c + r + u, c + r - u});
        n.insert(n.end(), 4, normal);
        uv.insert(uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        tri.insert(tri.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    mesh->SetVertices(v);
    mesh->SetNormals(n);
    mesh->SetUv(uv);
    mesh->SetTriangles(tri, 0);
    mesh->RecalculateBounds();
    return mesh;
}

// A flat quad in the z = z0 plane facing -z (towards a camera looking along +z).
inline std::unique_ptr<Mesh> MakeQuad(float x0, float y0, float x1, float y1, float z0 = 0.0f) {
    auto mesh = std::make_unique<Mesh>("Quad");
    mesh->SetVertices({{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}});
    mesh->SetNormals(std::vector<Vector3>(4, Vector3(0, 0, -1)));
    mesh->SetUv({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3}, 0);
    mesh->RecalculateBounds();
    return mesh;
}

// A vertical strip facing -z, rows at y = 0, 0.5, ... 2, bound to two bones: rows up to 0.5
// follow bone 0, the row at 1 both halves, rows from 1.5 bone 1 (which sits at y = 1).
inline std::unique_ptr<Mesh> MakeTwoBoneStrip(float halfWidth) {
    auto mesh = std::make_unique<Mesh>("Strip");
    std::vector<Vector3> v;
    std::vector<BoneWeight> w;
    std::vector<std::uint32_t> tri;
    for (int row = 0; row <= 4; ++row) {
        float y = static_cast<float>(row) * 0.5f;
        v.push_back({-halfWidth, y, 0});
        v.push_back({halfWidth, y, 0});
        BoneWeight bw;
        if (row < 2) {
            bw.weight0 = 1.0f;
        } else if (row == 2) {
            bw.weight0 = 0.5f, bw.weight1 = 0.5f, bw.boneIndex1 = 1;
        } else {
            bw.weight0 = 1.0f, bw.boneIndex0 = 1;
        }
        w.push_back(bw);
        w.push_back(bw);
        if (row > 0) {
            auto b = static_cast<std::uint32_t>(row * 2);
            tri.insert(tri.end(), {b - 2, b, b + 1, b - 2, b + 1, b - 1});
        }
    }
    mesh->SetVertices(v);
    mesh->SetNormals(std::vector<Vector3>(v.size(), Vector3(0, 0, -1)));
    std::vector<Vector2> uv;
    for (const Vector3& p : v) uv.push_back({p.x > 0 ? 1.0f : 0.0f, p.y / 2.0f});
    mesh->SetUv(uv);
    mesh->SetTriangles(tri, 0);
    mesh->SetBoneWeights(w);
    mesh->RecalculateBounds();
    return mesh;
}

// A skinned renderer on `holder` with bone 0 at the holder and bone 1 one unit above, bind poses
// taken from the rest pose. Returns the two bones.
inline std::pair<Transform*, Transform*> BindTwoBones(Scene& scene, Object& holder, Mesh& mesh,
                                                     SkinnedMeshRenderer& renderer) {
    Object* b0 = scene.CreateObject("Bone0", &holder.GetTransform());
    Object* b1 = scene.CreateObject("Bone1", &b0->GetTransform());
    b0->GetTransform().SetLocalPosition({0, 0, 0});
    b1->GetTransform().SetLocalPosition({0, 1, 0});
    Matrix4x4 rendererToWorld = holder.GetTransform().LocalToWorldMatrix();
    mesh.SetBindposes({b0->GetTransform().WorldToLocalMatrix() * rendererToWorld,
                       b1->GetTransform().WorldToLocalMatrix() * rendererToWorld});
    renderer.SetSharedMesh(&mesh);
    renderer.SetBones({&b0->GetTransform(), &b1->GetTransform()});
    renderer.SetRootBone(&b0->GetTransform());
    return {&b0->GetTransform(), &b1->GetTransform()};
}

// 8 x 8 texels, red and white checks of one texel.
inline std::unique_ptr<Texture2D> MakeChecker() {
    auto t = std::make_unique<Texture2D>(8, 8, TextureFormat::RGBA32, false);
    std::vector<Color> px;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) px.push_back((x + y) % 2 ? Color(0.9f, 0.15f, 0.1f) : Color::White());
    }
    t->SetPixels(px);
    t->SetFilterMode(FilterMode::Point);
    t->Apply(false);
    return t;
}

// The reference scene: a lit checkered box, a lit green strip bent by two bones, an unlit yellow
// quad behind them, one directional light, seen by a perspective camera.
struct LitScene {
    Scene scene;
    std::unique_ptr<Mesh> box = MakeBox({1.2f, 1.2f, 1.2f});
    std::unique_ptr<Mesh> strip = MakeTwoBoneStrip(0.2f);
    std::unique_ptr<Mesh> back = MakeQuad(-3, -1, 3, 3, 2.5f);
    std::unique_ptr<Texture2D> checker = MakeChecker();
    Material boxMaterial{"Quorvane/QuorvaneMobile-Character-CG"};
    Material stripMaterial{"Quorvane/QuorvaneMobile-Character-CG"};
    Material backMaterial{"Quorvane/QuorvaneMobile-SimpleColor-CG"};
    Camera* camera = nullptr;
    Light* light = nullptr;
    SkinnedMeshRenderer* skinned = nullptr;
    Transform* bone1 = nullptr;

    LitScene() {
        RenderSettings::SetAmbientLight({0.25f, 0.25f, 0.3f, 1.0f});
        boxMaterial.SetMainTexture(checker.get());
        stripMaterial.SetMainColor({0.2f, 0.9f, 0.3f, 1.0f});
        backMaterial.SetMainColor({0.95f, 0.85f, 0.2f, 1.0f});

        Object* cam = scene.CreateObject("Camera");
        cam->GetTransform().SetPosition({0, 1.6f, -4.5f});
        cam->GetTransform().LookAt(Vector3(0, 0.7f, 0));
        camera = cam->AddComponent<Camera>();
        camera->SetFieldOfView(50);
        camera->SetBackgroundColor({0.1f, 0.12f, 0.22f, 1.0f});

        Object* sun = scene.CreateObject("Sun");
        sun->GetTransform().SetEulerAngles({50, -30, 0});
        light = sun->AddComponent<Light>();
        light->SetIntensity(0.9f);

        Object* boxObject = scene.CreateObject("Box");
        boxObject->GetTransform().SetPosition({-0.9f, 0.6f, 0.3f});
        boxObject->GetTransform().SetEulerAngles({0, 30, 0});
        boxObject->AddComponent<MeshFilter>()->SetSharedMesh(box.get());
        boxObject->AddComponent<MeshRenderer>()->SetSharedMaterial(&boxMaterial);

        Object* backObject = scene.CreateObject("Back");
        backObject->AddComponent<MeshFilter>()->SetSharedMesh(back.get());
        backObject->AddComponent<MeshRenderer>()->SetSharedMaterial(&backMaterial);

        Object* stripObject = scene.CreateObject("Strip");
        stripObject->GetTransform().SetPosition({0.9f, 0.0f, 0.0f});
        skinned = stripObject->AddComponent<SkinnedMeshRenderer>();
        skinned->SetSharedMaterial(&stripMaterial);
        bone1 = BindTwoBones(scene, *stripObject, *strip, *skinned).second;
        bone1->SetLocalEulerAngles({0, 0, -40});
    }
};

// Renders into a fresh target of the given size and reads it back.
inline std::unique_ptr<Texture2D> RenderToTexture(Camera& camera, int width, int height, int samples = 1) {
    RenderTexture target(width, height, 24, RenderTextureFormat::ARGB32, samples);
    camera.SetTargetTexture(&target);
    camera.Render();
    camera.SetTargetTexture(nullptr);
    auto out = std::make_unique<Texture2D>(width, height, TextureFormat::RGBA32, false);
    RenderTexture* previous = RenderTexture::Active();
    RenderTexture::SetActive(&target);
    out->ReadPixels(Rect(0, 0, static_cast<float>(width), static_cast<float>(height)), 0, 0);
    RenderTexture::SetActive(previous);
    return out;
}

inline float Luma(const Color& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

} // namespace rendertest
