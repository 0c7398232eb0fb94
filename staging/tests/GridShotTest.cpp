// Still, moving and wide shots placed on a walkable grid: which cell the camera stands on, where a
// move ends and where it is part way, in tables of grids with holes and disabled cells.
#include "GridFixture.h"
#include "StageFakes.h"

#include "staging/GridShotPlacement.h"
#include "staging/LogicalGrid.h"
#include "staging/MovingCameraAction.h"

#include "host/helpers/MathHelp.h"

#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qv {
namespace {

using engine::Vector3;
using Cell = std::pair<int, int>;

// Cells X -8..8, Y -8..8 joined in all eight directions, less the missing ones; the disabled ones
// stay in the graph.
class OpenFloor : public ::testing::Test {
protected:
    // Can be called again within a test, once for each case: it frees the cells of the previous
    // floor and points `grid` at a new one. lowestY cuts rows off behind the start, so -1 leaves a
    // single row behind row 0.
    void Build(const std::vector<Cell>& missing = {}, const std::vector<Cell>& disabled = {}, int lowestY = -8) {
        build = std::make_unique<test::GridBuild>();
        for (int y = lowestY; y <= 8; ++y) {
            for (int x = -8; x <= 8; ++x) {
                if (std::find(missing.begin(), missing.end(), Cell{x, y}) == missing.end()) build->Add(x, y);
            }
        }
        // Joins what exists at this moment, so it has to come after the last Add; a missing cell
        // is thereby absent from its neighbours' lists.
        build->JoinAll();
        for (const Cell& c : disabled) build->At(c.first, c.second)->enabled = 0;
        grid = scene.CreateObject("grid")->AddComponent<LogicalGrid>();
        auto cluster = std::make_shared<GridCluster>();
        // The fixture owns the cells.
        cluster->SetHead(std::shared_ptr<GridUnit>(std::shared_ptr<GridUnit>(), &build->cells.front()));
        grid->clusters = {cluster};
    }
    // Mirrors the position given by GridBuild::Add: cells are 0.5 wide, so (0, -2) has its centre
    // at x 0.25, z -0.75.
    static Vector3 CellCentre(Cell c) { return {c.first * 0.5f + 0.25f, 0.0f, c.second * 0.5f + 0.25f}; }

    engine::Scene scene;
    std::unique_ptr<test::GridBuild> build;
    LogicalGrid* grid = nullptr;
};

const Vector3 kStart{0.3f, 1.5f, 0.3f};  // in cell (0, 0)

TEST_F(OpenFloor, AStillShotStepsBackFromTheLineOfSightOrTurnsWhereItCannot) {
    struct Case {
        const char* name;
        Vector3 aim;
        std::vector<Cell> missing, disabled;
        std::optional<Cell> camera;  // none: no cell found, the points it had stay
    };
    const Vector3 ahead = kStart + Vector3{0, 0, 3};
    // The view is along +z, so back is (0, -1), and two steps from (0, 0) end at (0, -2). When
    // that fails the direction is turned by 45 degrees, to (1, -1), which ends at (2, -2), and
    // then to the other side. The last row leaves (0, 2), straight ahead, enabled and still
    // expects no cell: the search does not end there.
    const Case cases[] = {
        {"straight back two cells", ahead, {}, {}, Cell{0, -2}},
        {"diagonal line of sight backs off diagonally", kStart + Vector3{3, 0, 3}, {}, {}, Cell{-2, -2}},
        {"a hole behind: the first full walk wins", ahead, {{0, -2}}, {}, Cell{2, -2}},
        {"behind disabled: the turn to the right", ahead, {}, {{0, -2}}, Cell{2, -2}},
        {"behind and right disabled: the turn to the left", ahead, {}, {{0, -2}, {2, -2}}, Cell{-2, -2}},
        {"every direction ends disabled", ahead, {},
         {{0, -2}, {2, -2}, {-2, -2}, {2, 0}, {-2, 0}, {2, 2}, {-2, 2}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.missing, c.disabled);
        const GridShotPlacement::Result r = GridShotPlacement::StillShot(*grid, kStart, c.aim);
        ASSERT_TRUE(r.ok);
        // Finding no cell is not a failure: ok stays true with an empty list, unlike the start off
        // the grid below, where ok is false.
        if (!c.camera) {
            EXPECT_TRUE(r.points.empty());
            continue;
        }
        ASSERT_EQ(r.points.size(), 1u);
        const Vector3 cell = CellCentre(*c.camera);
        test::ExpectNear(r.points[0].Position, {cell.x, kStart.y, cell.z});
        test::ExpectNear(test::ViewDirection(r.points[0]), (c.aim - r.points[0].Position).Normalized(), 1e-3f);
        EXPECT_FLOAT_EQ(r.points[0].FOV, 30.0f);
    }
    // A start off the grid fails, and the timeline puts a default in its place.
    Build();
    EXPECT_FALSE(GridShotPlacement::StillShot(*grid, {20, 1.5f, 20}, ahead).ok);
}

// A move is limited twice. Its length in cells comes from the duration, one step for 1 s and 3 s
// and four for 20 s and 40 s; the speed then allows 0.2 units per second. In 3 s that is 0.6,
// enough for a straight cell of 0.5; in 1 s it is 0.2, so the camera stops short of the next cell.
TEST_F(OpenFloor, AMovingShotWalksStepsByItsDurationAndStopsAtItsSpeed) {
    struct Case {
        const char* name;
        Vector3 aim;
        CameraTypes type;
        std::int32_t durationMS;
        std::vector<Cell> missing;
        int lowestY;
        Vector3 first, second;  // x and z; y is the start's
    };
    const Vector3 ahead = kStart + Vector3{0, 0, 3};
    const Vector3 diagonal = kStart + Vector3{3, 0, 3};
    // A diagonal step is 0.5 * sqrt(2), about 0.707 long, more than the 0.6 that 3 s allow; the
    // 0.6 splits into about 0.424 on each axis.
    const float r = 0.6f / std::sqrt(2.0f);
    // The blocked move has no cell (1, -2), so the pan from (0, -2) turns towards (1, -3) and is
    // cut at 0.6. The blocked start has no rows below -1: two steps back or diagonally back do not
    // fit, so the camera starts at (2, 0), and moving back one cell takes it from z 0.25 to -0.25.
    const Case cases[] = {
        {"3 s pans one cell right", ahead, CameraTypes::PanRight, 3000, {}, -8, {0.25f, 0, -0.75f}, {0.75f, 0, -0.75f}},
        {"3 s pans one cell left", ahead, CameraTypes::PanLeft, 3000, {}, -8, {0.25f, 0, -0.75f}, {-0.25f, 0, -0.75f}},
        {"3 s moves one cell back", ahead, CameraTypes::MoveBack, 3000, {}, -8, {0.25f, 0, -0.75f}, {0.25f, 0, -1.25f}},
        {"3 s moves one cell forward", ahead, CameraTypes::MoveForward, 3000, {}, -8, {0.25f, 0, -0.75f}, {0.25f, 0, -0.25f}},
        {"shorter than 5 s still walks one step", ahead, CameraTypes::PanRight, 1000, {}, -8, {0.25f, 0, -0.75f},
         {0.25f + 0.2f, 0, -0.75f}},
        {"20 s walks four steps", ahead, CameraTypes::PanRight, 20000, {}, -8, {0.25f, 0, -0.75f}, {2.25f, 0, -0.75f}},
        {"40 s still four", ahead, CameraTypes::PanRight, 40000, {}, -8, {0.25f, 0, -0.75f}, {2.25f, 0, -0.75f}},
        {"a diagonal step longer than 0.6 stops at 0.6", diagonal, CameraTypes::PanRight, 3000, {}, -8,
         {-0.75f, 0, -0.75f}, {-0.75f + r, 0, -0.75f - r}},
        {"a zero-length move is a cut: both points together", ahead, CameraTypes::PanRight, 0, {}, -8,
         {0.25f, 0, -0.75f}, {0.25f, 0, -0.75f}},
        {"a blocked move turns by 45 degrees", ahead, CameraTypes::PanRight, 3000, {{1, -2}}, -8, {0.25f, 0, -0.75f},
         {0.25f + r, 0, -0.75f - r}},
        {"a blocked start searches the turned directions", ahead, CameraTypes::MoveBack, 3000, {}, -1,
         {1.25f, 0, 0.25f}, {1.25f, 0, -0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.missing, {}, c.lowestY);
        const GridShotPlacement::Result placed = GridShotPlacement::MovingShot(*grid, kStart, c.aim, c.type, c.durationMS);
        ASSERT_TRUE(placed.ok);
        ASSERT_EQ(placed.points.size(), 2u);
        test::ExpectNear(placed.points[0].Position, {c.first.x, kStart.y, c.first.z});
        test::ExpectNear(placed.points[1].Position, {c.second.x, kStart.y, c.second.z});
        // The first point looks parallel to the line of sight, not at the aim from its cell.
        test::ExpectNear(test::ViewDirection(placed.points[0]), (c.aim - kStart).Normalized(), 1e-3f);
        EXPECT_FLOAT_EQ(placed.points[0].FOV, 30.0f);
    }
    Build();
    EXPECT_FALSE(GridShotPlacement::MovingShot(*grid, {20, 1.5f, 20}, ahead, CameraTypes::PanRight, 3000).ok);
}

TEST_F(OpenFloor, AWideShotStandsDiagonallyOnwardOnTheSceneCamerasSide) {
    Build();
    const Vector3 actor{0.3f, 0.0f, 0.3f};
    // One unit ahead of the actor, at z 1.3, which is cell 1.3 / 0.5 = 2.6, rounded down to 2.
    const Vector3 centre = actor + Vector3::Forward();  // a single actor facing +z
    struct Case {
        const char* name;
        Vector3 sceneCamera;
        Cell cell;
    };
    // From the centre's cell (0, 2), four diagonal steps.
    const Case cases[] = {
        {"camera on the actor's left", {-3, 1.5f, -3}, {-4, 6}},
        {"camera on the actor's right", {3, 1.5f, -3}, {4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GridShotPlacement::Result r = GridShotPlacement::WideShot(*grid, actor, actor, 1.6f, centre, c.sceneCamera);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.points.size(), 1u);
        const Vector3 u = CellCentre(c.cell);
        test::ExpectNear(r.points[0].Position, {u.x, 1.6f, u.z});
        // The view is level, as its y is 0, and goes to z 0.8, half way between the actor at 0.3
        // and the centre at 1.3.
        test::ExpectNear(test::ViewDirection(r.points[0]),
                         Vector3{actor.x - u.x, actor.y + 0.0f, actor.z + 0.5f - u.z}.Normalized(), 1e-3f);
        EXPECT_NEAR(r.points[0].FOV, MathHelp::CalculateFieldOfView(1.2f, 20.0f), 1e-4f);
        // The line above follows MathHelp wherever it goes; this one fixes the number itself, so a
        // change in the formula shows here.
        EXPECT_NEAR(r.points[0].FOV, 33.40f, 0.01f);
    }
    EXPECT_FALSE(GridShotPlacement::WideShot(*grid, actor, actor, 1.6f, {20, 0, 20}, {-3, 1.5f, -3}).ok);
}

TEST(GridShotSteps, DirectionsRoundHalvesToEvenAndTurnClockwiseFromAbove) {
    using D = GridShotPlacement::Direction;
    EXPECT_EQ(GridShotPlacement::StepDirection(0.5f, -0.5f), (D{0, 0}));
    // Components are limited to one cell as well as rounded: -1.7 rounds to -2 and gives -1.
    EXPECT_EQ(GridShotPlacement::StepDirection(0.51f, -1.7f), (D{1, -1}));
    EXPECT_EQ(GridShotPlacement::Rotated({0, 1}, 90.0f), (D{1, 0}));
    // A diagonal result keeps whole components, (1, -1) and not 0.7 of each, so that it can be
    // added to a cell's coordinates.
    EXPECT_EQ(GridShotPlacement::Rotated({0, -1}, -45.0f), (D{1, -1}));
    EXPECT_EQ(GridShotPlacement::Rotated({0, -1}, 135.0f), (D{-1, 1}));
}

class MovingShotCamera : public ::testing::Test {
protected:
    engine::Scene scene;
    test::FakePreviewCamera camera{scene};
};

TEST_F(MovingShotCamera, IsPartWayAlongItsMoveAndStillWithoutDuration) {
    MovingCameraAction action("A", "B", CameraTypes::PanRight);
    CameraData first;
    first.Position = {0, 1.5f, 0};
    first.FOV = 30;
    CameraData second;
    second.Position = {2, 1.5f, 0};
    ASSERT_TRUE(action.Initialize(nullptr, 0, std::make_shared<std::vector<CameraData>>(std::vector{first, second})));
    action.SetDuration(4000);
    // Selected 2 s into a 4 s shot: half way.
    action.Select(&camera, 2000, 1.0f);
    test::ExpectNear(camera.object->GetTransform().Position(), {1, 1.5f, 0});
    // Playing on, it moves half of the remaining way each frame.
    action.Update(&camera, 4000);
    // From x 1 the way left to 2 is 1, so one frame adds 0.5; the camera is at 1.5 although the 4
    // s are over.
    test::ExpectNear(camera.object->GetTransform().Position(), {1.5f, 1.5f, 0});
    // A shot of no duration is a cut to its first point: no division by zero.
    action.SetDuration(0);
    action.Play(&camera, 500, 1.0f);
    test::ExpectNear(camera.object->GetTransform().Position(), {0, 1.5f, 0});
    action.Update(&camera, 500);
    const Vector3 p = camera.object->GetTransform().Position();
    EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
}

} // namespace
} // namespace qv
