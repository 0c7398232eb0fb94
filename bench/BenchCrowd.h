/*
 * Fills a scene with a fixed crowd and bends its limbs by frame number, so that every run draws
 * the same pictures. The constructor builds the objects around one box mesh, one limb mesh and one
 * material, and keeps the upper bone of each limb. Pose then only has to turn those bones. The
 * scene's components are given plain pointers to the shared meshes and material, so the crowd has
 * to live for as long as the scene is drawn.
 */
#pragma once
// The crowd the rendering benchmarks draw: 100 textured boxes, 10 skinned limbs and a sun.
#include "engine/Light.h"
#include "engine/Material.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/tests/MeshShapes.h"

#include <memory>
#include <vector>

namespace bench {

struct BenchCrowd {
    std::unique_ptr<engine::Mesh> box = engine::testshapes::MakeBox(1.0f);
    std::unique_ptr<engine::Mesh> limb = engine::testshapes::MakeLimb();
    engine::Texture2D checker{64, 64, engine::TextureFormat::RGBA32, true};
    engine::Material lit{"Quorvane/QuorvaneMobile-Character-CG"};
    std::vector<engine::Transform*> elbows;

    explicit BenchCrowd(engine::Scene& scene) {
        using namespace engine;
        std::vector<Color> px;
        // Squares of 8 x 8 texels: i / 8 changes parity every 8 columns and i / 512 every 8 rows.
        // Texel 8 gives 1 + 0, white; texel 520 gives 65 + 1, red.
        for (int i = 0; i < 64 * 64; ++i) px.push_back(((i / 8) + (i / 512)) % 2 ? Color::White() : Color(0.8f, 0.2f, 0.2f));
        checker.SetPixels(px);
        checker.Apply();
        lit.SetMainTexture(&checker);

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
            // A bind pose takes a vertex from the limb's space to the bone's, so it is computed
            // after b1 has been moved to its rest place. All ten limbs share the mesh and
            // overwrite these matrices, which is harmless because they depend only on the bones'
            // places relative to their own limb.
            limb->SetBindposes({b0->GetTransform().WorldToLocalMatrix() * o->GetTransform().LocalToWorldMatrix(),
                                b1->GetTransform().WorldToLocalMatrix() * o->GetTransform().LocalToWorldMatrix()});
            r->SetSharedMesh(limb.get());
            r->SetBones({&b0->GetTransform(), &b1->GetTransform()});
            r->SetSharedMaterial(&lit);
            elbows.push_back(&b1->GetTransform());
        }
    }

    // Bends every limb for the frame.
    void Pose(int frame) {
        // The angle runs from 0 to 89 degrees and starts again: frame 95 gives 5.
        for (engine::Transform* e : elbows) e->SetLocalEulerAngles({0, 0, static_cast<float>(frame % 90)});
    }
};

} // namespace bench
