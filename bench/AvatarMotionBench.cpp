// Per-frame avatar work: one run of the expression evaluator, and one frame of the swing bones of
// a crowd of avatars on a pool of 1 and of 4 threads.
#include <benchmark/benchmark.h>

#include "avatar/motion/DovinaBlendShapeExpressionCache.h"
#include "avatar/motion/SwingBone.h"
#include "avatar/motion/SwingBoneProcessor.h"
#include "engine/JobPool.h"
#include "engine/Loop.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"

#include <cmath>
#include <string>

namespace {

// The face is a one-vertex mesh with a shape for each slot and a bone for each bone name. The mesh
// itself costs next to nothing, so the time measured is that of Execute and, for Arg(1), of the
// weight writes before it.
void BM_ExpressionEvaluatorExecute(benchmark::State& state) {
    engine::Scene scene;
    engine::Mesh mesh("face");
    mesh.SetVertices({{0, 0, 0}});
    qv::DovinaBlendShapeExpressionCache::IndexMap indexes;
    for (int s = 0; s < qv::DovinaBlendShapeExpressionCache::SlotCount; ++s) {
        const std::string name = "dovina." + std::string(qv::DovinaBlendShapeExpressionCache::SlotName(s));
        mesh.AddBlendShapeFrame(name, 100.0f, {{0, 0.001f, 0}});
        // Shapes are added in slot order to a new mesh, so slot s is also blend shape index s. The
        // loop below relies on this when it passes a slot number to SetBlendShapeWeight.
        indexes[name] = s;
    }
    engine::Object* root = scene.CreateObject("face");
    auto* renderer = root->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(&mesh);
    qv::DovinaBlendShapeExpressionCache::BoneMap bones;
    for (int b = 0; b < qv::DovinaBlendShapeExpressionCache::BoneCount; ++b) {
        const std::string name(qv::DovinaBlendShapeExpressionCache::BoneName(b));
        bones[name] = &scene.CreateObject(name, &root->GetTransform())->GetTransform();
    }
    qv::DovinaBlendShapeExpressionCache cache;
    cache.Build(*renderer, bones, indexes);
    // range(0): whether the inputs change between runs (else every run writes nothing).
    const bool changing = state.range(0) != 0;
    float t = 0.0f;
    for (auto _ : state) {
        if (changing) {
            t += 0.01f;
            // Writes every third slot from CombinationCount up; the slots below it are left for
            // the evaluator and never written here.
            for (int s = qv::DovinaBlendShapeExpressionCache::CombinationCount; s < qv::DovinaBlendShapeExpressionCache::SlotCount; s += 3) {
                // The sine keeps the weight within 0 to 100, and adding s to the phase stops the
                // slots from moving in step.
                renderer->SetBlendShapeWeight(s, 50.0f + 50.0f * std::sin(t + static_cast<float>(s)));
            }
        }
        benchmark::DoNotOptimize(cache.Execute());
    }
}
BENCHMARK(BM_ExpressionEvaluatorExecute)->Arg(0)->Arg(1);

void BM_SwingBonesFrame(benchmark::State& state) {
    engine::JobPool pool(static_cast<int>(state.range(0)));
    qv::SwingBoneProcessor::AllowRecreation();
    // The processor is handed a plain pointer to a local pool. The inner block therefore destroys
    // the scene and loop first, then the pointer is cleared, and only then does the pool go.
    qv::SwingBoneProcessor::SetJobPool(&pool);
    {
        engine::Scene scene;
        engine::Loop loop(scene);
        std::vector<engine::Transform*> heads;
        // 15 avatars, 8 strands of 6 links each.
        for (int a = 0; a < 15; ++a) {
            engine::Transform& head = scene.CreateObject("avatar" + std::to_string(a))->GetTransform();
            heads.push_back(&head);
            for (int s = 0; s < 8; ++s) {
                engine::Transform* t = &scene.CreateObject("strand_physics", &head)->GetTransform();
                engine::Transform* top = t;
                for (int l = 0; l < 6; ++l) {
                    t = &scene.CreateObject("link", t)->GetTransform();
                    // Each link hangs 0.05 below its parent, so a strand of six is 0.3 long.
                    t->SetLocalPosition({0, -0.05f, 0});
                }
                qv::SwingBone::Attach(nullptr, {top});
            }
        }
        // One frame is run before timing, so that first-frame work stays out of the measurement.
        loop.RunFrame(1.0f / 60.0f);
        float time = 0.0f;
        for (auto _ : state) {
            time += 1.0f / 60.0f;
            for (std::size_t a = 0; a < heads.size(); ++a) {
                // Moving and turning the heads each frame keeps the strands swinging; avatar a
                // sways 0.2 to either side of x = a.
                heads[a]->SetPosition({static_cast<float>(a) + 0.2f * std::sin(time * 3.0f), 0, 0});
                heads[a]->SetRotation(engine::Quaternion::Euler(0, 15.0f * std::sin(time * 2.0f), 0));
            }
            loop.RunFrame(1.0f / 60.0f);
        }
        // Seven transforms a strand, the top and its six links: 15 * 8 * 7 = 840 items a frame.
        state.SetItemsProcessed(state.iterations() * 15 * 8 * 7);
    }
    qv::SwingBoneProcessor::SetJobPool(nullptr);
}
BENCHMARK(BM_SwingBonesFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace
