// The walkable grid over a stored fixture: decoding, finding cells by position, disabling the cells
// under an actor, walking in a direction and paths, reachable or not.
#include "GridFixture.h"

#include "staging/GridUnitExtensions.h"
#include "staging/LogicalGrid.h"
#include "staging/Pathfinder.h"

#include "contentfile/BytesStream.h"
#include "engine/Object.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <utility>

namespace qv {
namespace {

using engine::Vector3;
using Cell = std::pair<int, int>;

// The stream gets its own shared copy of the bytes. The result is the head cell only; the others
// are reached through its adjacentTiles, and null means that decoding failed.
std::shared_ptr<GridUnit> Decode(const std::vector<std::uint8_t>& bytes) {
    BytesStream in(std::make_shared<const std::vector<std::uint8_t>>(bytes));
    return ProtocolBufferSerializer::DeserializeGridUnitData(in, static_cast<std::int64_t>(bytes.size()));
}

// Collects the cells with enabled == 0 by walking adjacentTiles from the head. A disabled cell is
// walked through like any other, but cells that no link from the head leads to, such as the other
// cluster's, are not seen.
std::set<Cell> Disabled(const GridUnit* head) {
    std::set<Cell> out;
    std::vector<const GridUnit*> pending{head};
    std::set<const GridUnit*> seen;
    while (!pending.empty()) {
        const GridUnit* u = pending.back();
        pending.pop_back();
        // Neighbours link back to each other, so without the seen set the walk would not end. A
        // null head or neighbour is dropped here too.
        if (!u || !seen.insert(u).second) continue;
        if (u->enabled == 0) out.insert({u->X, u->Y});
        for (const GridUnit* n : *u->adjacentTiles) pending.push_back(n);
    }
    return out;
}

class WalkableGrid : public ::testing::Test {
protected:
    // Some tests call this again for each case: it adds another grid object to the same scene,
    // with freshly decoded cells, and points grid at it.
    void SetUp() override {
        grid = scene.CreateObject("grid")->AddComponent<LogicalGrid>();
        for (const char* name : {"grid_main.bin", "grid_island.bin"}) {
            auto cluster = std::make_shared<GridCluster>();
            cluster->SetHead(Decode(test::ReadFixture(name)));
            ASSERT_TRUE(cluster->Gethead()) << name;
            grid->clusters.push_back(cluster);
        }
        // An empty slot is passed over.
        grid->clusters.insert(grid->clusters.begin(), nullptr);
    }
    GridUnit* CellAt(float x, float z) { return Pathfinder::FindLocation(*grid, Vector3{x, 0.0f, z}); }
    // Index 1 is the main cluster, because SetUp puts the null slot in front of it.
    GridUnit* Head() { return grid->clusters[1]->Gethead().get(); }

    engine::Scene scene;
    LogicalGrid* grid = nullptr;
};

// Regenerates the stored grids after an intended change of the fixture. Run: staging_tests
//   --gtest_also_run_disabled_tests --gtest_filter='WalkableGridFixture.DISABLED_Write'
TEST(WalkableGridFixture, DISABLED_Write) {
    for (const auto& [name, bytes] : {std::pair{"grid_main.bin", test::MainClusterBytes()},
                                      std::pair{"grid_island.bin", test::IslandClusterBytes()}}) {
        std::ofstream out(std::filesystem::path(QV_TEST_FIXTURES) / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

TEST(WalkableGridFixture, TheStoredBytesAreTheEncodedGridAndDecodeToIt) {
    // The stored file and the encoder are compared byte for byte, so a change to one of them
    // without the other fails here.
    EXPECT_EQ(test::ReadFixture("grid_main.bin"), test::MainClusterBytes());
    EXPECT_EQ(test::ReadFixture("grid_island.bin"), test::IslandClusterBytes());
    const auto head = Decode(test::ReadFixture("grid_main.bin"));
    ASSERT_TRUE(head);
    EXPECT_EQ(std::pair(head->X, head->Y), Cell(0, 0));
    // The head lies on the grid's -x edge: the three neighbours at x = -1 do not exist, which
    // leaves five of eight.
    EXPECT_EQ(head->adjacentTiles->size(), 5u);
    EXPECT_EQ(ProtocolBufferSerializer::SerializeGridUnit(*head), test::MainClusterBytes()) << "round trip";
    // Cut short, the bytes give no grid (the decoder logs) instead of part of one.
    auto cut = test::ReadFixture("grid_main.bin");
    cut.resize(cut.size() / 2);
    EXPECT_EQ(Decode(cut), nullptr);
}

TEST_F(WalkableGrid, FindLocationByCellOfTheWorldPosition) {
    struct Case {
        Vector3 at;
        bool found;
        Cell cell;
    };
    // Cells are half a unit wide and the index is rounded down: 0.74 / 0.5 = 1.48 gives 1, and
    // -0.26 / 0.5 = -0.52 gives -1. Rounding towards zero would put -0.01 into cell 0, where the
    // case expects none.
    const Case cases[] = {
        {{0.74f, 9.0f, -0.26f}, true, {1, -1}},  // height has no effect
        {{0.0f, 0.0f, 0.0f}, true, {0, 0}},
        {{1.99f, 0.0f, 0.99f}, true, {3, 1}},
        {{2.2f, 0.0f, 1.1f}, true, {4, 2}},      // the dead end, reachable from the head
        {{5.3f, 0.0f, 0.2f}, true, {10, 0}},     // in the second cluster
        {{-0.01f, 0.0f, 0.0f}, false, {}},
        {{20.0f, 0.0f, 20.0f}, false, {}},
    };
    for (const Case& c : cases) {
        GridUnit* u = Pathfinder::FindLocation(*grid, c.at);
        ASSERT_EQ(u != nullptr, c.found) << c.at.x << "," << c.at.z;
        if (u) {
            EXPECT_EQ(Cell(u->X, u->Y), c.cell) << c.at.x << "," << c.at.z;
        }
    }
}

TEST_F(WalkableGrid, NeighbourBoxIsIndexedByOffset) {
    // This cell has all eight neighbours, so each slot except the centre must be filled.
    GridUnit* centre = CellAt(0.6f, 0.1f);  // (1, 0)
    const auto box = GridUnitExtensions::IndexAdjacents(*centre, false);
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dz = -1; dz <= 1; ++dz) {
            // The first index grows with x and the second falls with z: offset (-1, 1) is at
            // [0][0] and offset (1, -1) at [2][2].
            GridUnit* n = box[static_cast<std::size_t>(dx + 1)][static_cast<std::size_t>(1 - dz)];
            if (dx == 0 && dz == 0) {
                EXPECT_EQ(n, nullptr);
            } else {
                ASSERT_NE(n, nullptr);
                EXPECT_EQ(Cell(n->X, n->Y), Cell(1 + dx, dz));
            }
        }
    }
    GridUnit leaf;
    EXPECT_EQ(GridUnitExtensions::IndexAdjacents(leaf, true)[0][0], nullptr) << "no tiles, empty box";
}

TEST_F(WalkableGrid, DisableAreaTakesTheTwoByTwoCellsAroundThePosition) {
    struct Case {
        const char* what;
        Vector3 at;
        std::set<Cell> disabled;
    };
    // The half of the cell in which the position lies picks the neighbours. For (0.6, 0.4) the
    // cell is (1, 0) and the position is 0.1 into it along x and 0.4 along z, so the -x and +z
    // neighbours and the diagonal between them go too. For z = -0.1 the cell is -1 and the offset
    // is 0.4, not -0.1, so the +z side is taken.
    const Case cases[] = {
        {"near -x and +z", {0.6f, 0, 0.4f}, {{1, 0}, {0, 0}, {1, 1}, {0, 1}}},
        {"near +x and -z", {0.9f, 0, 0.1f}, {{1, 0}, {2, 0}, {1, -1}, {2, -1}}},
        {"negative z wraps into its cell", {0.4f, 0, -0.1f}, {{0, -1}, {1, -1}, {0, 0}, {1, 0}}},
        {"a corner cell has no neighbours outside", {0.1f, 0, -0.4f}, {{0, -1}}},
        {"outside every cluster", {-3.0f, 0, 0.0f}, {}},
    };
    for (const Case& c : cases) {
        // DisableArea changes the cells themselves; without fresh ones, the cells disabled by one
        // case would show up in the next.
        SetUp();
        Pathfinder::DisableArea(*grid, c.at);
        EXPECT_EQ(Disabled(Head()), c.disabled) << c.what;
    }
}

TEST_F(WalkableGrid, NavigateWalksUntilTheStepsAreUsedOrTheWayEnds) {
    struct Case {
        const char* what;
        Cell from;
        int dx, dz;
        bool ignoreDisabled;
        int steps;
        Cell to;
        int stepsLeft;
    };
    // (2, 0) is disabled for every case.
    const Case cases[] = {
        {"two steps east", {0, -1}, 1, 0, false, 2, {2, -1}, 0},
        {"the row ends", {0, -1}, 1, 0, false, 5, {3, -1}, 2},
        {"diagonally", {0, -1}, 1, 1, false, 4, {2, 1}, 2},
        {"no direction never moves", {1, 0}, 0, 0, false, 3, {1, 0}, 3},
        {"a disabled neighbour stops the walk", {1, 0}, 1, 0, false, 2, {1, 0}, 2},
        {"unless disabled cells are walked", {1, 0}, 1, 0, true, 2, {3, 0}, 0},
        {"into the dead end and no further", {3, 1}, 1, 1, false, 3, {4, 2}, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        // The point (1.1, 0.1) lies in cell (2, 0).
        CellAt(1.1f, 0.1f)->enabled = 0;
        // Turns a cell into a point just inside its lower corner: (0, -1) becomes (0.1, -0.4).
        GridUnit* start = Pathfinder::FindLocation(*grid, Vector3{c.from.first * 0.5f + 0.1f, 0, c.from.second * 0.5f + 0.1f});
        ASSERT_NE(start, nullptr) << c.what;
        int steps = c.steps;
        // The step count goes in by reference and comes back as what is left. In "the row ends",
        // three of five steps lead from x = 0 to x = 3 and two remain; in "diagonally", the walk
        // stops at (2, 1) after two of four, as there is no cell (3, 2).
        GridUnit* end = Pathfinder::NavigateGridWithDirection(c.dx, c.dz, start, c.ignoreDisabled, steps);
        ASSERT_NE(end, nullptr) << c.what;
        EXPECT_EQ(Cell(end->X, end->Y), c.to) << c.what;
        EXPECT_EQ(steps, c.stepsLeft) << c.what;
    }
}

TEST_F(WalkableGrid, PathsRunStartToTargetAndUnreachableTargetsGiveNone) {
    // Along a row: straight, so only its ends stay.
    auto row = Pathfinder::FindPath(*grid, {0.1f, 0, -0.4f}, {1.9f, 0, -0.4f}, false);
    ASSERT_TRUE(row);
    // Path points are cell centres, not the positions passed in: x = 0.1 lies in cell 0 with
    // centre 0.25, and x = 1.9 in cell 3 with centre 1.75.
    EXPECT_EQ(*row, (std::vector<Vector3>{{0.25f, 0, -0.25f}, {1.75f, 0, -0.25f}}));

    auto into = Pathfinder::FindPath(*grid, {0.1f, 0, 0.1f}, {2.2f, 0, 1.2f}, false);
    ASSERT_TRUE(into) << "the dead end can be entered";
    // Only the ends are fixed here, so the route between them may change without failing the test.
    EXPECT_EQ(into->front(), Vector3(0.25f, 0, 0.25f));
    EXPECT_EQ(into->back(), Vector3(2.25f, 0, 1.25f));

    struct Case {
        const char* what;
        Vector3 start, target;
    };
    // The first case is the reverse of the path just found: a way in does not imply a way out, so
    // a found path must not be assumed to work backwards.
    const Case none[] = {
        {"out of the dead end", {2.2f, 0, 1.2f}, {0.1f, 0, 0.1f}},
        {"the target in another cluster", {0.1f, 0, 0.1f}, {5.2f, 0, 0.1f}},
        {"the target outside the grid", {0.1f, 0, 0.1f}, {-4.0f, 0, 0.0f}},
        {"the start outside the grid", {-4.0f, 0, 0.0f}, {0.1f, 0, 0.1f}},
    };
    for (const Case& c : none) EXPECT_FALSE(Pathfinder::FindPath(*grid, c.start, c.target, false)) << c.what;
    // The search on cells reports the same failure as an empty list, where FindPath returns an
    // empty optional.
    EXPECT_TRUE(Pathfinder::AStarSearch(CellAt(2.2f, 1.2f), CellAt(0.1f, 0.1f)).empty());
}

TEST_F(WalkableGrid, StepCostsHeuristicsAndSimplification) {
    GridUnit* a = CellAt(0.1f, 0.1f);
    // A straight step costs 10 and a diagonal one 14, close to 10 times the square root of 2 in
    // whole numbers.
    EXPECT_EQ(Pathfinder::CalculateCost(*a, *CellAt(0.6f, 0.1f)), 10);
    EXPECT_EQ(Pathfinder::CalculateCost(*a, *CellAt(0.6f, 0.6f)), 14);
    // Counted in cells and not in step costs: from (0, 0) to (3, -1) is 3 + 1 = 4.
    EXPECT_EQ(Pathfinder::ManhattanHeuristic(*a, *CellAt(1.6f, -0.4f)), 4);
    // Height is left out: 3 along x and 4 along z give 5, although y differs by 7.
    EXPECT_FLOAT_EQ(Pathfinder::EuclideanHeuristic({0, 5, 0}, {3, -2, 4}), 5.0f);

    const std::vector<Vector3> straight{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    EXPECT_EQ(Pathfinder::SimplifyPath(straight), (std::vector<Vector3>{{0, 0, 0}, {4, 0, 0}}));
    const std::vector<Vector3> bend{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {2, 0, 2}};
    // Only the ends and the points where the direction changes survive, here the corner at (2, 0,
    // 0).
    EXPECT_EQ(Pathfinder::SimplifyPath(bend), (std::vector<Vector3>{{0, 0, 0}, {2, 0, 0}, {2, 0, 2}}));

    const auto curve = Pathfinder::GetBezierApproximation({{0, 1, 0}, {1, 7, 2}, {2, 3, 0}}, 2);
    // Two segments give three points. Halfway, x is 0.5 * 1 + 0.25 * 2 = 1 and z is 0.5 * 2 = 1.
    // The height stays at the first point's 1 throughout; blending it as well would give 4.5.
    EXPECT_EQ(curve, (std::vector<Vector3>{{0, 1, 0}, {1, 1, 1}, {2, 1, 0}}));
}

} // namespace
} // namespace qv
