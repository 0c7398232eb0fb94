// Hot maths paths: rotating points and composing transforms.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/Math.h"

using namespace engine;

namespace {

std::vector<Vector3> Points(std::size_t n) {
    std::vector<Vector3> v(n);
    // The three remainders give repeatable, varied points within x -3 to 3, y 0 to 2 and z -5 to
    // 5. Index 8 gives (-2, 1.5, 3).
    for (std::size_t i = 0; i < n; ++i) v[i] = {float(i % 7) - 3.0f, float(i % 5) * 0.5f, float(i % 11) - 5.0f};
    return v;
}

void BM_QuaternionRotateVector(benchmark::State& state) {
    const Quaternion q = Quaternion::Euler(30, 45, 60);
    std::vector<Vector3> pts = Points(1024);
    for (auto _ : state) {
        // Points are rotated in place, so a pass works on the last one's result. A rotation keeps
        // lengths, so the values stay in range.
        for (Vector3& p : pts) p = q * p;
        benchmark::DoNotOptimize(pts.data());
        benchmark::ClobberMemory();
    }
    // Counts points, 1024 per iteration, so the rate reads as points per second.
    state.SetItemsProcessed(state.iterations() * std::int64_t(pts.size()));
}
BENCHMARK(BM_QuaternionRotateVector);

void BM_QuaternionMultiply(benchmark::State& state) {
    Quaternion a = Quaternion::Euler(1, 2, 3);
    const Quaternion b = Quaternion::Euler(0.1f, 0.2f, 0.3f);
    for (auto _ : state) {
        // The result feeds the next product, so the multiplications form a chain and cannot be
        // moved out of the loop.
        a = a * b;
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_QuaternionMultiply);

void BM_MatrixMultiply(benchmark::State& state) {
    const Matrix4x4 b = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {1, 1.001f, 0.999f});
    Matrix4x4 a = Matrix4x4::Perspective(60, 1.5f, 0.1f, 100);
    for (auto _ : state) {
        a = a * b;
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixTRS(benchmark::State& state) {
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    Vector3 pos{1, 2, 3};
    for (auto _ : state) {
        Matrix4x4 m = Matrix4x4::TRS(pos, q, Vector3::One());
        benchmark::DoNotOptimize(m);
        // Moving the position gives the next iteration a different input, so the matrix cannot be
        // computed once and reused.
        pos.x += 1e-3f;
    }
}
BENCHMARK(BM_MatrixTRS);

void BM_MatrixInverse(benchmark::State& state) {
    // No scale factor is zero, so the matrix has an inverse.
    const Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4});
    for (auto _ : state) benchmark::DoNotOptimize(m.Inverse());
}
BENCHMARK(BM_MatrixInverse);

void BM_MatrixTransformPoints(benchmark::State& state) {
    const Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4});
    std::vector<Vector3> pts = Points(1024);
    for (auto _ : state) {
        // The factor 0.25 turns the scales 2, 3 and 4 into 0.5, 0.75 and 1, so repeated passes do
        // not multiply the points up.
        for (Vector3& p : pts) p = m.MultiplyPoint3x4(p) * 0.25f;
        benchmark::DoNotOptimize(pts.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(pts.size()));
}
BENCHMARK(BM_MatrixTransformPoints);

void BM_EulerRoundTrip(benchmark::State& state) {
    Vector3 e{10, 20, 30};
    for (auto _ : state) {
        // Angles go to a quaternion and back, and the outcome is the next input, so both
        // conversions are in the figure.
        e = Quaternion::Euler(e).EulerAngles();
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_EulerRoundTrip);

}  // namespace
