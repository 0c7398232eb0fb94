/*
 * Builds the filmed scene that picture tests share and turns what was drawn into pixels that can
 * be compared. LitSet fills an existing Stage with meshes, materials, a light and a bent skinned
 * strip, aiming the stage's preview camera at them, so the Stage has to be there first and the set
 * must live as long as frames are drawn from it. After a render, ReadBack fetches the picture and
 * MaxChannelDifference gives the distance between two of its pixels. The two texture makers use
 * point filtering, which keeps texel edges hard.
 */
#pragma once
// The stage of the render tests and the scenes the pictures are taken of.
#include "engine/tests/MeshShapes.h"
#include "render/tests/PreviewStage.h"

#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Image.h"
#include "engine/Light.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace qv::rendertest {

using namespace engine::testshapes;

// Skips the calling test where no OpenGL device could start.
#define QV_REQUIRE_GL()                                                           \
    do {                                                                          \
        if (::engine::Graphics::Backend() != ::engine::GraphicsBackend::OpenGL) { \
            GTEST_SKIP() << "no OpenGL device";                                   \
        }                                                                         \
    } while (0)

using engine::Color;
using engine::Vector2;
using engine::Vector3;

// The pixels of a render texture.
inline engine::Image ReadBack(engine::RenderTexture& texture) {
    // The copy has the size of the render texture, so the pixels come over one to one without
    // scaling.
    engine::Texture2D out(texture.Width(), texture.Height(), engine::TextureFormat::RGBA32, false);
    // ReadPixels reads from whichever render texture is active, and that is one setting for the
    // whole program. The previous one is put back afterwards, or later drawing and reading would
    // go on using this texture.
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    engine::RenderTexture::SetActive(&texture);
    out.ReadPixels(engine::Rect(0, 0, static_cast<float>(texture.Width()), static_cast<float>(texture.Height())), 0, 0);
    engine::RenderTexture::SetActive(previous);
    return out.ToImage();
}

inline std::unique_ptr<engine::Texture2D> MakeChecker(Color a, Color b, int texels) {
    auto t = std::make_unique<engine::Texture2D>(texels, texels, engine::TextureFormat::RGBA32, false);
    std::vector<Color> px;
    for (int y = 0; y < texels; ++y) {
        // An odd sum of column and row picks a, an even one b: texel (0,0) is b, (1,0) and (0,1)
        // are a, (1,1) is b again.
        for (int x = 0; x < texels; ++x) px.push_back((x + y) % 2 ? a : b);
    }
    t->SetPixels(px);
    t->SetFilterMode(engine::FilterMode::Point);
    t->Apply(false);
    return t;
}

// The film set of the reference picture: a lit checkered box, a lit green strip bent by two
// bones, an unlit yellow backdrop and one directional light, filmed by the preview camera.
struct LitSet {
    // The set owns the meshes, texture and materials, while the components made in the constructor
    // get plain pointers to them.
    std::unique_ptr<engine::Mesh> box = MakeBox(1.2f);
    std::unique_ptr<engine::Mesh> strip = MakeTwoBoneStrip(0.2f);
    std::unique_ptr<engine::Mesh> back = MakeQuad(-4, -1, 4, 4, 2.5f);
    std::unique_ptr<engine::Texture2D> checker = MakeChecker({0.9f, 0.15f, 0.1f, 1}, Color::White(), 8);
    engine::Material boxMaterial{"Quorvane/QuorvaneMobile-Character-CG"};
    engine::Material stripMaterial{"Quorvane/QuorvaneMobile-Character-CG"};
    engine::Material backMaterial{"Quorvane/QuorvaneMobile-SimpleColor-CG"};

    explicit LitSet(Stage& stage) {
        engine::Scene& scene = stage.scene;
        // The ambient light is set by a static call and not on the scene, so it is shared with
        // whatever else reads these settings.
        engine::RenderSettings::SetAmbientLight({0.25f, 0.25f, 0.3f, 1.0f});
        boxMaterial.SetMainTexture(checker.get());
        stripMaterial.SetMainColor({0.2f, 0.9f, 0.3f, 1.0f});
        backMaterial.SetMainColor({0.95f, 0.85f, 0.2f, 1.0f});

        engine::Transform& cam = stage.previewObject->GetTransform();
        cam.SetPosition({0, 1.6f, -4.5f});
        // The position has to be set before this, because the viewing direction is worked out from
        // it: 0.9 down over 4.5 forward, a tilt of about 11 degrees.
        cam.LookAt(Vector3(0, 0.7f, 0));
        stage.camera->SetFieldOfView(45);
        stage.camera->SetBackgroundColor({0.1f, 0.12f, 0.22f, 1.0f});

        engine::Object* sun = scene.CreateObject("Sun");
        sun->GetTransform().SetEulerAngles({50, -30, 0});
        sun->AddComponent<engine::Light>()->SetIntensity(0.9f);

        engine::Object* boxObject = scene.CreateObject("Box");
        boxObject->GetTransform().SetPosition({-0.9f, 0.6f, 0.3f});
        boxObject->GetTransform().SetEulerAngles({0, 30, 0});
        boxObject->AddComponent<engine::MeshFilter>()->SetSharedMesh(box.get());
        boxObject->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(&boxMaterial);

        engine::Object* backObject = scene.CreateObject("Back");
        backObject->AddComponent<engine::MeshFilter>()->SetSharedMesh(back.get());
        backObject->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(&backMaterial);

        engine::Object* stripObject = scene.CreateObject("Strip");
        stripObject->GetTransform().SetPosition({0.9f, 0.0f, 0.0f});
        auto* skinned = stripObject->AddComponent<engine::SkinnedMeshRenderer>();
        skinned->SetSharedMaterial(&stripMaterial);
        engine::Object* b0 = scene.CreateObject("Bone0", &stripObject->GetTransform());
        engine::Object* b1 = scene.CreateObject("Bone1", &b0->GetTransform());
        b1->GetTransform().SetLocalPosition({0, 1, 0});
        const engine::Matrix4x4 rendererToWorld = stripObject->GetTransform().LocalToWorldMatrix();
        // A bindpose takes a point of the mesh into the space of a bone as the bones stand now, by
        // way of the world. Bone1 sits one unit above Bone0, so a strip point one unit above Bone0
        // lands on Bone1's origin.
        strip->SetBindposes({b0->GetTransform().WorldToLocalMatrix() * rendererToWorld,
                             b1->GetTransform().WorldToLocalMatrix() * rendererToWorld});
        skinned->SetSharedMesh(strip.get());
        skinned->SetBones({&b0->GetTransform(), &b1->GetTransform()});
        skinned->SetRootBone(&b0->GetTransform());
        // Bend the bone only after the bindposes are taken. Turned earlier, the bend would be part
        // of the rest pose and the strip would be drawn straight.
        b1->GetTransform().SetLocalEulerAngles({0, 0, -40});
    }
};

// 16 x 16 texels of a few colours, every texel unlike its neighbours.
inline std::unique_ptr<engine::Texture2D> MakePattern() {
    const Color palette[] = {{0.05f, 0.05f, 0.08f, 1}, {1.0f, 0.7f, 0.2f, 1}, {0.2f, 0.45f, 0.9f, 1},
                             {0.95f, 0.95f, 0.95f, 1}, {0.3f, 0.7f, 0.3f, 1}};
    auto t = std::make_unique<engine::Texture2D>(16, 16, engine::TextureFormat::RGBA32, false);
    std::vector<Color> px;
    for (int y = 0; y < 16; ++y) {
        // A step in x moves 3 palette entries on and a step in y moves 2, neither a multiple of 5,
        // so neighbours along a row or column differ. A step in both adds 5 and meets the same
        // colour: (0,0) is entry 0, (1,0) entry 3, (0,1) entry 2 and (1,1) entry 0.
        for (int x = 0; x < 16; ++x) px.push_back(palette[(x * 3 + y * 2) % 5]);
    }
    t->SetPixels(px);
    t->SetFilterMode(engine::FilterMode::Point);
    t->Apply(false);
    return t;
}

inline int MaxChannelDifference(engine::Color32 a, engine::Color32 b) {
    // The largest gap of red, green and blue; alpha is left out. The channels are widened to int
    // before subtracting, so a negative gap does not wrap: 10,200,30 against 12,190,30 gives 10.
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

} // namespace qv::rendertest
