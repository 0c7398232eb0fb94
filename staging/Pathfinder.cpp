/*
 * Works on a grid of cells linked through adjacentTiles: a world position is turned into integer
 * cell numbers, and the linked cells are searched for them. A path query finds the start and
 * target cells in one cluster, runs an A* search between them, turns the cells into positions and
 * drops the nearly straight points. Disabling an area uses the same lookup and writes the enabled
 * flag of the cells. Nothing is kept between calls except what is written into the grid itself;
 * the curve functions work on plain points and need no grid.
 */
#include "staging/Pathfinder.h"

#include "staging/GridUnitExtensions.h"
#include "staging/LogicalGrid.h"

#include "engine/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <unordered_set>

namespace qv {
namespace {

// CELLS_PER_UNIT and CELL_SIZE are reciprocals and must change together: the first numbers the
// cells, the second measures the offset inside one.
constexpr float CELLS_PER_UNIT = 2.0f;
constexpr float CELL_SIZE = 0.5f;
constexpr float STRAIGHT_ANGLE = 15.0f;

// A cell without an actualPosition counts as the origin, so a path through it holds a zero point
// there.
engine::Vector3 PositionOf(const GridUnit& unit) {
    return unit.actualPosition ? unit.actualPosition->GetVector3() : engine::Vector3::Zero();
}

// The remainder with the dividend's sign, turned into an offset inside the cell.
float OffsetInCell(float value) {
    const float r = std::fmod(value, CELL_SIZE);
    // -0.3 leaves the remainder -0.3 and becomes 0.5 - 0.3 = 0.2, its distance from the lower edge
    // of the cell that runs from -0.5 to 0.
    return r < 0.0f ? CELL_SIZE - std::fabs(r) : r;
}

// Cell numbers of a world coordinate; NaN and far values land on a cell no grid has.
std::int64_t CellOf(float value) {
    const double cell = std::floor(static_cast<double>(value) * CELLS_PER_UNIT);
    // Written as a negation because comparisons with NaN are false, so NaN takes this way out too.
    // The halved limits keep the cast below well inside the range, as converting a double that
    // does not fit is undefined.
    if (!(cell > static_cast<double>(INT64_MIN) / 2 && cell < static_cast<double>(INT64_MAX) / 2)) return INT64_MAX;
    return static_cast<std::int64_t>(cell);
}

} // namespace

// Null clusters and null heads are passed over. The first match wins, so the cluster order decides
// when two clusters hold the same cell numbers.
GridUnit* Pathfinder::FindLocation(const LogicalGrid& logicalGrid, const engine::Vector3& position) {
    for (const auto& cluster : logicalGrid.clusters) {
        if (!cluster) continue;
        if (GridUnit* found = FindPositionInGrid(position, cluster->Gethead().get())) return found;
    }
    return nullptr;
}

// Reaches only cells linked to startUnit, directly or through others. Height plays no part: X is
// compared with the cell of world x, Y with the cell of world z.
GridUnit* Pathfinder::FindPositionInGrid(const engine::Vector3& position, GridUnit* startUnit) {
    if (!startUnit) return nullptr;
    const std::int64_t x = CellOf(position.x);
    const std::int64_t y = CellOf(position.z);
    // An explicit stack: a grid of many cells must not run the stack out.
    std::vector<GridUnit*> pending{startUnit};
    std::unordered_set<const GridUnit*> visited;
    while (!pending.empty()) {
        GridUnit* unit = pending.back();
        pending.pop_back();
        // Several neighbours can push the same cell before its turn comes, so the check at the
        // push is not enough. This one drops the repeats and makes the walk end although the links
        // run in circles.
        if (!visited.insert(unit).second) continue;
        if (unit->X == x && unit->Y == y) return unit;
        if (!unit->adjacentTiles) continue;
        // Reversed onto the stack, so tiles are visited in stored order.
        for (auto it = unit->adjacentTiles->rbegin(); it != unit->adjacentTiles->rend(); ++it) {
            if (*it && !visited.count(*it)) pending.push_back(*it);
        }
    }
    return nullptr;
}

GridUnit* Pathfinder::NavigateGridWithDirection(int directionX, int directionZ, GridUnit* current, bool ignoreDisabled,
                                                int& steps) {
    if (!current) return nullptr;
    directionX = std::clamp(directionX, -1, 1);
    directionZ = std::clamp(directionZ, -1, 1);
    if (directionX == 0 && directionZ == 0) return current;
    while (true) {
        const GridUnitExtensions::Box box = GridUnitExtensions::IndexAdjacents(*current, ignoreDisabled);
        // The first index runs with x, the second against z: direction (1, 1) reads box[2][0] and
        // (0, -1) reads box[1][2]. The clamping above keeps both indexes within 0..2.
        GridUnit* next = box[static_cast<std::size_t>(directionX + 1)][static_cast<std::size_t>(1 - directionZ)];
        if (!next) return current;
        // With steps = 3 and a free way the third cell is returned and steps ends at 0; if the way
        // ends after two cells, the second is returned and steps stays 1.
        --steps;
        if (steps <= 0) return next;
        current = next;
    }
}

void Pathfinder::DisableArea(LogicalGrid& logicalGrid, const engine::Vector3& position) {
    GridUnit* unit = FindLocation(logicalGrid, position);
    if (!unit) return;
    unit->enabled = 0;
    const float fx = OffsetInCell(position.x);
    const float fz = OffsetInCell(position.z);
    // The 2.0f doubles the offset to compare it with half a cell; it is not CELLS_PER_UNIT. x =
    // 1.1 has offset 0.1, and 0.2 < 0.5 picks the neighbour at -1; x = 1.4 has offset 0.4, and 0.8
    // picks the one at +1.
    const int sx = 2.0f * fx < CELL_SIZE ? -1 : 1;
    const int sz = 2.0f * fz < CELL_SIZE ? -1 : 1;
    const GridUnitExtensions::Box box = GridUnitExtensions::IndexAdjacents(*unit, true);
    for (const auto& [dx, dz] : {std::pair{sx, 0}, std::pair{0, sz}, std::pair{sx, sz}}) {
        // At the edge of the grid a neighbour may be missing, and then fewer than four cells are
        // disabled.
        if (GridUnit* cell = box[static_cast<std::size_t>(dx + 1)][static_cast<std::size_t>(1 - dz)]) cell->enabled = 0;
    }
}

std::optional<std::vector<engine::Vector3>> Pathfinder::FindPath(const LogicalGrid& logicalGrid,
                                                                 const engine::Vector3& start,
                                                                 const engine::Vector3& target, bool /*smoothPath*/) {
    // The first cluster holding the start decides, and later ones are not tried for the target.
    // The points are cell positions, not the exact start and target passed in; when both lie in
    // one cell the path is a single point.
    for (const auto& cluster : logicalGrid.clusters) {
        if (!cluster) continue;
        GridUnit* head = cluster->Gethead().get();
        GridUnit* startUnit = FindPositionInGrid(start, head);
        if (!startUnit) continue;
        GridUnit* targetUnit = FindPositionInGrid(target, head);
        if (!targetUnit) {
            engine::Log::Warning("No path: the target is not in the start's part of the grid");
            return std::nullopt;
        }
        std::vector<engine::Vector3> path = AStarSearch(startUnit, targetUnit);
        if (path.empty()) {
            engine::Log::Warning("No path: the target cannot be reached from the start");
            return std::nullopt;
        }
        return SimplifyPath(path);
    }
    return std::nullopt;
}

// Cells are taken from the frontier by cost so far plus heuristic, and from remembers the cell
// each was reached through, so the path is read backwards from the target at the end.
std::vector<engine::Vector3> Pathfinder::AStarSearch(GridUnit* start, GridUnit* target) {
    if (!start || !target) return {};
    struct Entry {
        GridUnit* cell;
        std::int64_t priority;
    };
    std::list<Entry> frontier{{start, 0}};
    std::unordered_map<const GridUnit*, std::int64_t> cost{{start, 0}};
    std::unordered_map<const GridUnit*, GridUnit*> from{{start, start}};
    bool reached = false;
    while (!frontier.empty()) {
        // The lowest priority, the earliest added among equals.
        auto best = frontier.begin();
        for (auto it = std::next(frontier.begin()); it != frontier.end(); ++it) {
            if (it->priority < best->priority) best = it;
        }
        GridUnit* current = best->cell;
        frontier.erase(best);
        // Tested when a cell is taken out, not when it is first added, since a cheaper way to the
        // target may still turn up in between.
        if (current == target) {
            reached = true;
            break;
        }
        if (!current->adjacentTiles) continue;
        for (GridUnit* next : *current->adjacentTiles) {
            if (!next) continue;
            const std::int64_t c = cost[current] + CalculateCost(*current, *next);
            auto known = cost.find(next);
            if (known == cost.end() || c < known->second) {
                cost[next] = c;
                // A cell reached more cheaply is added again while its older entry stays. The
                // newer entry has the lower priority and comes first; the older one then finds no
                // cheaper neighbour and changes nothing.
                frontier.push_back({next, c + ManhattanHeuristic(*next, *target)});
                from[next] = current;
            }
        }
    }
    // Walking back from a target the search never reached has no way to the start.
    if (!reached) return {};
    std::vector<engine::Vector3> path;
    // The start is its own predecessor, and its cost of 0 cannot be undercut, so that entry stays
    // and the walk back ends there.
    for (GridUnit* cell = target;; cell = from.at(cell)) {
        path.push_back(PositionOf(*cell));
        if (cell == start) break;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<engine::Vector3> Pathfinder::SimplifyPath(const std::vector<engine::Vector3>& path) {
    if (path.size() < 2) return path;
    std::vector<engine::Vector3> result{path.front()};
    engine::Vector3 d = path[1] - path[0];
    // Each step is compared with the one just before it, not with the last kept point, so turns do
    // not add up. On (0,0), (1,0), (2,0), (2,1) the point (1,0) has a turn of 0 degrees and goes;
    // (2,0) has 90 and stays.
    for (std::size_t i = 1; i + 1 < path.size(); ++i) {
        const engine::Vector3 e = path[i + 1] - path[i];
        if (engine::Vector3::Angle(d, e) > STRAIGHT_ANGLE) result.push_back(path[i]);
        d = e;
    }
    result.push_back(path.back());
    return result;
}

std::vector<engine::Vector3> Pathfinder::GetBezierApproximation(const std::vector<engine::Vector3>& controlPoints,
                                                                int outputSegmentCount) {
    std::vector<engine::Vector3> points;
    if (controlPoints.empty() || outputSegmentCount <= 0) return points;
    // Both ends are included: 4 segments give t = 0, 0.25, 0.5, 0.75 and 1, which is five points.
    for (int i = 0; i <= outputSegmentCount; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(outputSegmentCount);
        points.push_back(GetBezierPoint(t, controlPoints, 0, controlPoints.size()));
    }
    return points;
}

engine::Vector3 Pathfinder::GetBezierPoint(float t, const std::vector<engine::Vector3>& controlPoints, std::size_t index,
                                           std::size_t count) {
    if (controlPoints.empty() || index >= controlPoints.size()) return engine::Vector3::Zero();
    count = std::min(count, controlPoints.size() - index);
    // De Casteljau's blends level by level, without recursion.
    std::vector<engine::Vector3> level(controlPoints.begin() + static_cast<std::ptrdiff_t>(index),
                                       controlPoints.begin() + static_cast<std::ptrdiff_t>(index + count));
    // Blending in place works because k rises: level[k + 1] still holds the value of the previous
    // round when level[k] is written. With t = 0.5 the x values 0, 2, 4 become 1, 3 and then 2.
    for (std::size_t n = level.size(); n > 1; --n) {
        for (std::size_t k = 0; k + 1 < n; ++k) {
            level[k].x = (1.0f - t) * level[k].x + t * level[k + 1].x;
            level[k].z = (1.0f - t) * level[k].z + t * level[k + 1].z;
        }
    }
    return {level.front().x, controlPoints[index].y, level.front().z};
}

// The differences are taken as double, so they cannot overflow, and the result stops at INT32_MAX.
// The cells need not be neighbours: 3 and 4 cells apart costs 50.
int Pathfinder::CalculateCost(const GridUnit& a, const GridUnit& b) {
    const double dx = static_cast<double>(a.X) - b.X;
    const double dy = static_cast<double>(a.Y) - b.Y;
    const double cost = std::trunc(10.0 * std::sqrt(dx * dx + dy * dy));
    return cost >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int>(cost);
}

// Counts cells while CalculateCost counts tenths of a cell, so 3 and 4 cells apart gives 7 against
// a cost of 50. The estimate thus stays below the real cost, which lets AStarSearch stop at the
// first arrival.
int Pathfinder::ManhattanHeuristic(const GridUnit& a, const GridUnit& b) {
    const std::int64_t d = std::llabs(std::int64_t{a.X} - b.X) + std::llabs(std::int64_t{a.Y} - b.Y);
    return d >= INT32_MAX ? INT32_MAX : static_cast<int>(d);
}

// Distance on the ground plane; a difference in y does not count.
float Pathfinder::EuclideanHeuristic(const engine::Vector3& a, const engine::Vector3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace qv
