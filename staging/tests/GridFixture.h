#pragma once
// The walkable grid of the stage tests: a 4 x 3 block of cells (X 0..3, Y -1..1) joined in all
// eight directions, with a dead-end cell at (4, 2) that (3, 1) leads to but that leads nowhere, as
// the first cluster; a 2 x 1 island at X 10..11, Y 0 as the second. Cells stand at their centres.
#include "contentfile/ProtocolBufferSerializer.h"
#include "contentfile/SerializedTypes.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qv::test {

struct GridBuild {
    std::deque<GridUnit> cells;

    GridUnit& Add(int x, int y) {
        GridUnit& u = cells.emplace_back();
        u.X = x;
        u.Y = y;
        u.adjacentTiles = std::vector<GridUnit*>{};
        u.actualPosition = SerializedVector3{x * 0.5f + 0.25f, 0.0f, y * 0.5f + 0.25f};
        u.walkable = 255;
        u.enabled = 255;
        return u;
    }
    GridUnit* At(int x, int y) {
        for (auto& c : cells) {
            if (c.X == x && c.Y == y) return &c;
        }
        return nullptr;
    }
    // Every cell lists its eight neighbours that exist, row by row.
    void JoinAll() {
        for (auto& c : cells) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    if (GridUnit* n = At(c.X + dx, c.Y + dy)) c.adjacentTiles->push_back(n);
                }
            }
        }
    }
};

inline std::vector<std::uint8_t> MainClusterBytes() {
    GridBuild g;
    for (int y = -1; y <= 1; ++y) {
        for (int x = 0; x <= 3; ++x) g.Add(x, y);
    }
    g.JoinAll();
    GridUnit& deadEnd = g.Add(4, 2);
    g.At(3, 1)->adjacentTiles->push_back(&deadEnd);
    return ProtocolBufferSerializer::SerializeGridUnit(*g.At(0, 0));
}

inline std::vector<std::uint8_t> IslandClusterBytes() {
    GridBuild g;
    g.Add(10, 0);
    g.Add(11, 0);
    g.JoinAll();
    return ProtocolBufferSerializer::SerializeGridUnit(*g.At(10, 0));
}

inline std::vector<std::uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(QV_TEST_FIXTURES) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace qv::test
