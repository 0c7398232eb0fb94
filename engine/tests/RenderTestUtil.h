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

#include "engine/tests/MeshShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace rendertest {

using namespace engine;
using namespace engine::testshapes;

// Skips the calling test where no OpenGL device could start.
#define QV_REQUIRE_GL()                                                                  \
    do {                                                                                 \
        if (::engine::Graphics::Backend() != ::engine::GraphicsBackend::OpenGL) {        \
            GTEST_SKIP() << "no OpenGL device";                                          \
        }                                                                                \
    } while (0)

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

// A wide lit quad in the dark, seen from -z: only the light that a test adds shows on it. Leaves the
// ambient light dark until it goes.
struct DarkQuadScene {
    Scene scene;
    std::unique_ptr<Mesh> quad = MakeQuad(-4, -1, 4, 1, 0);
    Material lit{"Quorvane/QuorvaneMobile-Character-CG"};
    Camera* camera = nullptr;

    DarkQuadScene() {
        RenderSettings::SetAmbientLight({0, 0, 0, 1});
        Object* cam = scene.CreateObject("Camera");
        cam->GetTransform().SetPosition({0, 0, -6});
        camera = cam->AddComponent<Camera>();
        camera->SetFieldOfView(40);
        Object* q = scene.CreateObject("Quad");
        q->AddComponent<MeshFilter>()->SetSharedMesh(quad.get());
        q->AddComponent<MeshRenderer>()->SetSharedMaterial(&lit);
    }
    ~DarkQuadScene() { RenderSettings::SetAmbientLight({0.2f, 0.2f, 0.2f, 1}); }
    DarkQuadScene(const DarkQuadScene&) = delete;
    DarkQuadScene& operator=(const DarkQuadScene&) = delete;

    Light* AddLight(const char* name, LightType type, Vector3 position) {
        Object* holder = scene.CreateObject(name);
        holder->GetTransform().SetPosition(position);
        Light* light = holder->AddComponent<Light>();
        light->SetType(type);
        return light;
    }
    // The quad as the camera sees it, 64 x 32.
    std::unique_ptr<Texture2D> Render() { return RenderToTexture(*camera, 64, 32); }
};

inline float Luma(const Color& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

} // namespace rendertest
