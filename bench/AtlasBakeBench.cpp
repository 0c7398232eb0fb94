// The atlas bake's pixel work: the dilation of a 1024 x 1024 atlas (on the bake's worker thread)
// and the coordinate mapping of a part mesh.
#include "characters/baking/TextureBakingUtilities.h"

#include <benchmark/benchmark.h>

namespace {

// Four coloured squares on a transparent background, as parts leave an atlas.
qv::TextureBakingUtilities::Pixels Atlas(int side) {
    qv::TextureBakingUtilities::Pixels p(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), {0, 0, 0, 0});
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            if ((r / 256 + c / 256) % 2 == 0 && r % 256 > 8 && c % 256 > 8) p[static_cast<std::size_t>(r * side + c)] = {200, 120, 40, 255};
    return p;
}

void Dilate1024(benchmark::State& state) {
    const auto atlas = Atlas(1024);
    for (auto _ : state) benchmark::DoNotOptimize(qv::TextureBakingUtilities::DilatePixels(atlas, 1024, 1024, 6, 200.0f));
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(Dilate1024)->Unit(benchmark::kMillisecond);

void ScaleUVs(benchmark::State& state) {
    std::vector<engine::Vector2> uv(20000);
    for (std::size_t i = 0; i < uv.size(); ++i) uv[i] = {static_cast<float>(i % 100) / 100.0f, static_cast<float>(i / 100) / 200.0f};
    qv::InternalRect rect;
    rect.left = 0.5f;
    rect.height = rect.width = 0.25f;
    for (auto _ : state) benchmark::DoNotOptimize(qv::TextureBakingUtilities::ScaleUVsByRect(uv, rect));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(uv.size()));
}
BENCHMARK(ScaleUVs);

} // namespace
