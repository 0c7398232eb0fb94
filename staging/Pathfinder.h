#pragma once
// Finding cells of a walkable grid by world position, walking from cell to cell, disabling the
// cells under an actor, and an A* path between two cells. A cell is half a world unit square:
// world (x, z) lies in the cell X = floor(2x), Y = floor(2z). Main thread only.
#include "contentfile/SerializedTypes.h"

#include "engine/Vector3.h"

#include <optional>
#include <vector>

namespace qv {

class LogicalGrid;

class Pathfinder {
public:
    // The cell of a world position, searched cluster by cluster in array order; none outside all.
    static GridUnit* FindLocation(const LogicalGrid& logicalGrid, const engine::Vector3& position);
    // Depth first from startUnit (itself, then its tiles in stored order), each cell once.
    static GridUnit* FindPositionInGrid(const engine::Vector3& position, GridUnit* startUnit);
    // Up to `steps` cells in the direction (each component -1..1). Stops where there is no
    // neighbour that way and returns the cell reached; steps keeps the count not walked.
    static GridUnit* NavigateGridWithDirection(int directionX, int directionZ, GridUnit* current, bool ignoreDisabled,
                                               int& steps);
    // Disables the 2 x 2 cells (one world unit square) around a position: its cell and the
    // neighbours on the sides it is nearer to.
    static void DisableArea(LogicalGrid& logicalGrid, const engine::Vector3& position);

    // The simplified A* path of world positions from the start's cell to the target's in the
    // first cluster that holds the start. None when no cluster holds the start, the target is not
    // in that cluster or cannot be reached from the start. smoothPath is not used.
    static std::optional<std::vector<engine::Vector3>> FindPath(const LogicalGrid& logicalGrid,
                                                                const engine::Vector3& start,
                                                                const engine::Vector3& target, bool smoothPath);
    // Positions from start to target; empty when the target cannot be reached.
    static std::vector<engine::Vector3> AStarSearch(GridUnit* start, GridUnit* target);
    // Keeps the first and last point and every inner point where the path turns by more than 15 degrees.
    static std::vector<engine::Vector3> SimplifyPath(const std::vector<engine::Vector3>& path);
    // k + 1 points of the curve over all control points; y is the first control point's.
    static std::vector<engine::Vector3> GetBezierApproximation(const std::vector<engine::Vector3>& controlPoints,
                                                               int outputSegmentCount);
    static engine::Vector3 GetBezierPoint(float t, const std::vector<engine::Vector3>& controlPoints, std::size_t index,
                                          std::size_t count);

    // 10 for a side step, 14 for a diagonal one.
    static int CalculateCost(const GridUnit& a, const GridUnit& b);
    static int ManhattanHeuristic(const GridUnit& a, const GridUnit& b);
    static float EuclideanHeuristic(const engine::Vector3& a, const engine::Vector3& b);
};

} // namespace qv
