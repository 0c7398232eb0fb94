// The walkable grid of a location: decoding a cluster, finding the cell of a position (a search of
// the cluster's graph from its head) and a path across it, by the side of a square cluster.
#include "staging/LogicalGrid.h"
#include "staging/Pathfinder.h"

#include "contentfile/BytesStream.h"
#include "contentfile/ProtocolBufferSerializer.h"
#include "engine/Scene.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <vector>

namespace {

using qv::GridUnit;

// A side x side cluster joined in all eight directions, head at (0, 0).
std::vector<std::uint8_t> SquareCluster(int side) {
    // A deque leaves its elements where they are when it grows at the end. The pointers in at and
    // in the neighbour lists depend on that; a growing vector would move the cells.
    std::deque<GridUnit> cells;
    std::vector<GridUnit*> at(static_cast<std::size_t>(side * side));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            GridUnit& u = cells.emplace_back();
            u.X = x;
            u.Y = y;
            // An empty list has to be there before the second pass can append to it.
            u.adjacentTiles = std::vector<GridUnit*>{};
            // Cell centres lie 0.5 apart: cell (3, 2) is at (1.75, 0, 1.25).
            u.actualPosition = qv::SerializedVector3{x * 0.5f + 0.25f, 0.0f, y * 0.5f + 0.25f};
            u.walkable = u.enabled = 255;
            at[static_cast<std::size_t>(y * side + x)] = &u;
        }
    }
    // Neighbours are joined in a second pass, once every cell has an address.
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    // Leaves out the cell itself and anything over the border, so a corner cell
                    // gets 3 neighbours, an edge cell 5 and an inner cell 8.
                    if ((dx || dy) && nx >= 0 && ny >= 0 && nx < side && ny < side) {
                        at[static_cast<std::size_t>(y * side + x)]->adjacentTiles->push_back(
                            at[static_cast<std::size_t>(ny * side + nx)]);
                    }
                }
            }
        }
    }
    // Only the head is passed; the other cells are reached through the neighbour lists. The bytes
    // returned outlive the cells, which end with this function.
    return qv::ProtocolBufferSerializer::SerializeGridUnit(*at[0]);
}

// Each call makes its own stream, so decoding starts at the first byte every time while the bytes
// themselves are shared.
std::shared_ptr<GridUnit> Decode(const std::shared_ptr<const std::vector<std::uint8_t>>& bytes) {
    qv::BytesStream in(bytes);
    return qv::ProtocolBufferSerializer::DeserializeGridUnitData(in, static_cast<std::int64_t>(bytes->size()));
}

void BM_DecodeCluster(benchmark::State& state) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(SquareCluster(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(Decode(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes->size()));
}
BENCHMARK(BM_DecodeCluster)->Arg(8)->Arg(32)->Arg(64);

struct Grid {
    engine::Scene scene;
    qv::LogicalGrid* grid;
    // The cluster is encoded and decoded again, so the searches run over a graph as the decoder
    // builds it, not over the cells made above.
    explicit Grid(int side) {
        grid = scene.CreateObject("grid")->AddComponent<qv::LogicalGrid>();
        auto cluster = std::make_shared<qv::GridCluster>();
        cluster->SetHead(Decode(std::make_shared<const std::vector<std::uint8_t>>(SquareCluster(side))));
        grid->clusters.push_back(cluster);
    }
};

void BM_FindLocationFarCorner(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    Grid g(side);
    // Just inside the last cell: for side 8 this is (3.9, 0, 3.9), and cell (7, 7) has its centre
    // at 3.75. It is the cell farthest from the head, where the search begins.
    const engine::Vector3 corner{side * 0.5f - 0.1f, 0.0f, side * 0.5f - 0.1f};
    for (auto _ : state) benchmark::DoNotOptimize(qv::Pathfinder::FindLocation(*g.grid, corner));
}
BENCHMARK(BM_FindLocationFarCorner)->Arg(8)->Arg(32)->Arg(64);

void BM_FindPathAcross(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    Grid g(side);
    const engine::Vector3 from{0.1f, 0.0f, 0.1f};
    // The goal is across the full width but only half the depth, (3.9, 0, 2) for side 8, so the
    // path needs straight steps as well as diagonal ones.
    const engine::Vector3 to{side * 0.5f - 0.1f, 0.0f, side * 0.25f};
    for (auto _ : state) benchmark::DoNotOptimize(qv::Pathfinder::FindPath(*g.grid, from, to, false));
}
BENCHMARK(BM_FindPathAcross)->Arg(8)->Arg(32);

} // namespace
