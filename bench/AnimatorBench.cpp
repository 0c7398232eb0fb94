// Cost of posing many animated skeletons: 100 animators on 60-bone rigs, each frame a state on
// the base layer and an upper-body layer, with and without a cross-fade running.
#include "engine/Animator.h"
#include "engine/Scene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Each clip carries four rotation curves per bone and one position curve for the root, 241 in all.
constexpr int kBones = 60;
constexpr int kAnimators = 100;

// A binary tree of bones: bone i hangs under bone (i - 1) / 2.
std::vector<std::string> BonePaths() {
    std::vector<std::string> paths(kBones);
    paths[0] = "b0";
    // A parent's index is always below its child's, so its path is already built: bone 5 hangs
    // under bone 2 and gets "b0/b2/b5".
    for (int i = 1; i < kBones; ++i) paths[static_cast<std::size_t>(i)] = paths[static_cast<std::size_t>((i - 1) / 2)] + "/b" + std::to_string(i);
    return paths;
}

std::shared_ptr<AnimationClip> MakeClip(const std::string& name, float phase, const std::vector<std::string>& paths) {
    auto clip = std::make_shared<AnimationClip>(name);
    clip->SetLooping(true);
    for (int i = 0; i < kBones; ++i) {
        const std::string& path = paths[static_cast<std::size_t>(i)];
        std::vector<Keyframe> keys;
        // 31 keys, 1/30 s apart, span one second. Adding i shifts the wave from bone to bone, and
        // phase sets the two clips apart.
        for (int k = 0; k <= 30; ++k) keys.push_back({k / 30.0f, 0.1f * std::sin(phase + k * 0.2f + i)});
        AnimationCurve wave = AnimationCurve::Polyline(keys);
        clip->SetCurve(path, "localRotation.x", wave);
        clip->SetCurve(path, "localRotation.y", wave);
        // Constant z = 0 and w = 1 with small x and y keep each rotation close to identity, while
        // all four components still have a curve to evaluate.
        clip->SetCurve(path, "localRotation.z", AnimationCurve::Constant(0, 1, 0));
        clip->SetCurve(path, "localRotation.w", AnimationCurve::Constant(0, 1, 1));
        if (i == 0) clip->SetCurve(path, "localPosition.y", wave);
    }
    return clip;
}

std::shared_ptr<AnimatorController> MakeController() {
    auto paths = BonePaths();
    auto controller = std::make_shared<AnimatorController>();
    controller->name = "bench";
    controller->clips = {MakeClip("idle", 0, paths), MakeClip("talk", 1, paths)};
    AnimatorControllerLayer base;
    base.name = "Base";
    for (const char* s : {"idle", "talk"}) {
        AnimatorState state;
        state.name = s;
        // Must equal the name of one of the controller's clips above; here state and clip share
        // it.
        state.clipName = s;
        base.states.push_back(state);
    }
    // A copy of the base layer, so both layers have the same two states and only name, weight and
    // mask differ.
    AnimatorControllerLayer upper = base;
    upper.name = "Upper";
    upper.defaultWeight = 1;
    upper.mask = {"b0/b1"};
    controller->layers = {base, upper};
    controller->Resolve();
    return controller;
}

// The animators under test, each on its own rig in one scene. They share a single controller, so
// the clips exist once however large the crowd is.
struct Crowd {
    Scene scene;
    std::vector<Animator*> animators;

    Crowd() {
        auto controller = MakeController();
        for (int a = 0; a < kAnimators; ++a) {
            Object* root = scene.CreateObject("actor");
            std::vector<Transform*> bones(kBones);
            for (int i = 0; i < kBones; ++i) {
                // The same parent rule and "b" names as BonePaths; the two must change together,
                // or the curve paths no longer match the rig.
                Transform* parent = i == 0 ? &root->GetTransform() : bones[static_cast<std::size_t>((i - 1) / 2)];
                bones[static_cast<std::size_t>(i)] = &scene.CreateObject("b" + std::to_string(i), parent)->GetTransform();
            }
            auto* animator = root->AddComponent<Animator>();
            animator->SetController(controller);
            // Time moves by the explicit Update calls of the benchmark loops.
            animator->SetUpdateMode(AnimatorUpdateMode::Manual);
            // Start times are spread over the crowd, for example 0.25 for animator 25, so the
            // animators do not all sample the same point.
            animator->Play("talk", 1, a / float(kAnimators));
            // Poses every rig once during setup, outside the timed loop.
            animator->Update(0);
            animators.push_back(animator);
        }
    }
};

void BM_AnimatorsPlaying(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) {
        for (Animator* a : crowd.animators) a->Update(1.0f / 30.0f);
    }
    // One item is one animator updated for one frame, so the rate reads as animators per second.
    state.SetItemsProcessed(state.iterations() * kAnimators);
}
BENCHMARK(BM_AnimatorsPlaying)->Unit(benchmark::kMicrosecond);

void BM_AnimatorsCrossFading(benchmark::State& state) {
    Crowd crowd;
    int frame = 0;
    for (auto _ : state) {
        // A new fade every 10 frames keeps most frames blending two states.
        if (frame++ % 10 == 0) {
            for (Animator* a : crowd.animators) a->CrossFadeInFixedTime(frame % 20 ? "talk" : "idle", 0.3f, 0);
        }
        for (Animator* a : crowd.animators) a->Update(1.0f / 30.0f);
    }
    // Counts updates only, though the time spent starting the fades is inside the timed loop too.
    state.SetItemsProcessed(state.iterations() * kAnimators);
}
BENCHMARK(BM_AnimatorsCrossFading)->Unit(benchmark::kMicrosecond);

} // namespace
