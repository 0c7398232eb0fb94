// Cost of a frame of the loop with many components, and of resuming many routines.
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Routine.h"
#include "engine/Scene.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

// Update changes the rotation and LateUpdate then reads the position in the same frame, so a
// position is asked for again after the transforms above it have turned.
class Spinner : public Component {
public:
    void Update() override { GetTransform().Rotate({0, 1, 0}); }
    void LateUpdate() override { sum += GetTransform().Position().x; }
    float sum = 0.f;
};

void BM_FrameWithComponents(benchmark::State& state) {
    Scene scene;
    Loop loop(scene);
    Transform* parent = nullptr;
    // Indexes 0, 8, 16 and so on pass no parent and start a new chain; index 9 hangs under 8, 10
    // under 9, up to 15.
    for (int i = 0; i < state.range(0); ++i) {
        // Chains of 8 so world positions walk a real hierarchy.
        Object* o = scene.CreateObject("o", i % 8 ? parent : nullptr);
        o->AddComponent<Spinner>();
        parent = &o->GetTransform();
    }
    FrameStepper stepper(loop);
    for (auto _ : state) stepper.Step();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithComponents)->Arg(100)->Arg(1000)->Arg(10000);

// Runs without end, so the number of live routines stays at the argument for the whole
// measurement.
Routine Forever(int* counter) {
    for (;;) {
        co_await NextFrame{};
        ++*counter;
    }
}

// Counts before its wait, whereas Forever counts after it; either way a resumed routine adds one
// per frame.
Routine Leaf(int* counter) {
    ++*counter;
    co_await NextFrame{};
}

Routine NestedForever(int* counter) {
    for (;;) co_await Leaf(counter); // a new nested routine every frame
}

void BM_ResumeRoutines(benchmark::State& state) {
    Scene scene;
    Loop loop(scene);
    Component* host = scene.CreateObject("host")->AddComponent<Component>();
    int counter = 0;
    for (int i = 0; i < state.range(0); ++i) {
        // The second argument picks the routine: 0 resumes one long-lived coroutine, 1 also pays
        // for creating and finishing a Leaf.
        host->StartRoutine(state.range(1) ? NestedForever(&counter) : Forever(&counter));
    }
    FrameStepper stepper(loop);
    for (auto _ : state) stepper.Step();
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResumeRoutines)->Args({1000, 0})->Args({1000, 1})->Args({10000, 0});

} // namespace
