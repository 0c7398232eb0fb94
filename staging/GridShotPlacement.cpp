/*
 * Places still, moving and wide shots on the cells of a logical grid. LineOfSight turns two
 * locations into a start and an aim point; the still and moving shots then walk back from the
 * start cell, away from the aim, and put the camera on the cell reached. World directions are
 * first rounded to one of the eight neighbour steps, and blocked walks are retried at turned
 * angles. A start point outside the grid yields a result whose ok flag is not set.
 */
#include "staging/GridShotPlacement.h"

#include "staging/LogicalGrid.h"
#include "staging/MovingCameraAction.h"
#include "staging/Pathfinder.h"
#include "staging/SceneInstruction.h"

#include "content/LocationContent.h"
#include "content/SceneInstance.h"
#include "manuscript/InstructionTrack.h"

#include "host/helpers/MathHelp.h"

#include "engine/Log.h"
#include "engine/Quaternion.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qv {
namespace {

// Rounds to the nearest step: 0.38 becomes 0 and 0.71 becomes 1. The clamp matters for inputs
// longer than a unit vector, such as a turned diagonal.
int StepOf(float c) { return std::clamp(static_cast<int>(std::nearbyint(c)), -1, 1); }

engine::Vector3 LookEuler(const engine::Vector3& direction) {
    return engine::Quaternion::LookRotation(direction).EulerAngles();
}

// The order is the preference: straight back first, then pairs of ever wider turns. StillShot
// relies on index 0 being the unturned direction.
constexpr std::array<float, 7> STILL_ANGLES = {0.0f, -45.0f, 45.0f, -90.0f, 90.0f, -135.0f, 135.0f};
// Has no 0 entry, because MovingShot has already walked straight back before it uses this table.
// The first two entries must stay the 45 degree pair, which its loop compares before it may stop.
constexpr std::array<float, 6> START_ANGLES = {-45.0f, 45.0f, -90.0f, 90.0f, -135.0f, 135.0f};

GridShotPlacement::Direction BackDirection(const engine::Vector3& n) { return GridShotPlacement::StepDirection(-n.x, -n.z); }

} // namespace

GridShotPlacement::Direction GridShotPlacement::StepDirection(float x, float z) { return {StepOf(x), StepOf(z)}; }

// Turns a grid step about the vertical axis and rounds it back to a step. A straight step turned
// by 45 degrees has components of about 0.71 and becomes a diagonal; a diagonal turned by 45
// degrees has length 1.41 along one axis and is clamped to 1.
GridShotPlacement::Direction GridShotPlacement::Rotated(Direction direction, float angle) {
    const engine::Vector3 turned = engine::Quaternion::AngleAxis(angle, engine::Vector3::Up()) *
                                   engine::Vector3{static_cast<float>(direction.first), 0.0f,
                                                   static_cast<float>(direction.second)};
    return StepDirection(turned.x, turned.z);
}

GridShotPlacement::Walk GridShotPlacement::WalkFrom(GridUnit* start, Direction direction, int steps, bool ignoreDisabled) {
    Walk walk;
    // Goes in as the number of steps wanted and comes back as the number left over, so 0 means the
    // whole walk succeeded.
    walk.notWalked = steps;
    walk.cell = Pathfinder::NavigateGridWithDirection(direction.first, direction.second, start, ignoreDisabled, walk.notWalked);
    return walk;
}

engine::Vector3 GridShotPlacement::CellPosition(const GridUnit& cell) {
    // A cell without a position counts as the world origin rather than as an error.
    if (!cell.actualPosition) return engine::Vector3::Zero();
    return {cell.actualPosition->x, cell.actualPosition->y, cell.actualPosition->z};
}

SceneInstruction* GridShotPlacement::SceneAt(InstructionTrack* mainTrack, std::int32_t index) {
    // Null both when there is no parent instruction and when the parent is not a scene.
    return dynamic_cast<SceneInstruction*>(InstructionTrack::FindParentInstruction(mainTrack, index));
}

std::optional<GridShotPlacement::SightLine> GridShotPlacement::LineOfSight(InstructionTrack* mainTrack,
                                                                           std::int32_t index,
                                                                           const std::string& locationID,
                                                                           const std::string& lookatID) {
    SceneInstruction* scene = SceneAt(mainTrack, index);
    SceneInstance* instance = scene ? scene->GetSceneInstance() : nullptr;
    if (!instance) return std::nullopt;
    const LocationContent* position = instance->GetLocationByID(locationID);
    const LocationContent* lookat = instance->GetLocationByID(lookatID);
    if (!position || !lookat) return std::nullopt;
    const CameraData camera = scene->SceneCameraMeta();
    // Opposite of the scene camera's view direction. LineOfSight moves the aim point 0.1 along it,
    // towards the side the camera films from.
    const engine::Vector3 back = (engine::Quaternion::Euler(camera.Rotation) * engine::Vector3::Forward()) * -1.0f;
    // An actor standing at the location is represented by its eyes; an empty location by its own
    // point with height.
    auto pointOf = [scene](const LocationContent& location) {
        if (ActorData* actor = scene->GetActorAtLocation(location.ID)) return actor->GetAveragedEyePosition();
        return location.GetLocationWithHeight();
    };
    SightLine line;
    line.start = pointOf(*position);
    line.aim = pointOf(*lookat) + back * 0.1f;
    line.scene = scene;
    return line;
}

engine::Vector3 GridShotPlacement::MoveDirection(CameraTypes cameraType, const engine::Vector3& n) {
    // Horizontal and perpendicular to n: for n = (0, 0, 1) it is (1, 0, 0), the direction of
    // PanRight. Camera types outside the four cases give a zero vector, which MovingShot rounds to
    // the step (0, 0).
    const engine::Vector3 across{n.z, 0.0f, -n.x};
    switch (cameraType) {
        case CameraTypes::PanRight: return across;
        case CameraTypes::PanLeft: return across * -1.0f;
        case CameraTypes::MoveForward: return n;
        case CameraTypes::MoveBack: return n * -1.0f;
        default: return engine::Vector3::Zero();
    }
}

GridShotPlacement::Result GridShotPlacement::StillShot(const LogicalGrid& grid, const engine::Vector3& start,
                                                       const engine::Vector3& aim) {
    Result result;
    const engine::Vector3 n = (aim - start).Normalized();
    GridUnit* from = Pathfinder::FindLocation(grid, start);
    if (!from) {
        engine::Log::Warning("Location outside grid!");
        return result;
    }
    // Set as soon as the start is on the grid, so a caller can get ok with an empty point list
    // when no usable cell is found behind it.
    result.ok = true;
    const Direction back = BackDirection(n);
    // A walk counts only with fewer than 3 steps left over. The strict comparison lets the earlier
    // angle win a tie.
    int best = 3;
    GridUnit* chosen = nullptr;
    for (std::size_t i = 0; i < STILL_ANGLES.size(); ++i) {
        const Walk walk = WalkFrom(from, Rotated(back, STILL_ANGLES[i]), BACK_STEPS, true);
        const bool enabled = IsEnabled(walk.cell);
        if (walk.notWalked < best && enabled) {
            chosen = walk.cell;
            best = walk.notWalked;
        }
        // Straight back never ends the search by itself; -45 degrees is tried too and wins only
        // with fewer steps left. If straight back leaves 1 and -45 leaves 0, the turned cell is
        // taken. From then on the first enabled cell stops the loop, even if it did not win.
        if (i > 0 && enabled) break;
    }
    if (!chosen) return result;
    const engine::Vector3 cell = CellPosition(*chosen);
    CameraData point;
    // The cell supplies only x and z. The camera keeps the height of the start point, and the
    // rotation is computed from that same position so that it points exactly at the aim.
    point.Position = {cell.x, start.y, cell.z};
    point.Rotation = LookEuler({aim.x - cell.x, aim.y - start.y, aim.z - cell.z});
    point.FOV = STILL_FOV;
    result.points.push_back(point);
    return result;
}

GridShotPlacement::Result GridShotPlacement::MovingShot(const LogicalGrid& grid, const engine::Vector3& start,
                                                        const engine::Vector3& aim, CameraTypes cameraType,
                                                        std::int32_t durationMS) {
    Result result;
    const engine::Vector3 d = aim - start;
    const engine::Vector3 n = d.Normalized();
    const engine::Vector3 m = MoveDirection(cameraType, n);
    GridUnit* c0 = Pathfinder::FindLocation(grid, start);
    if (!c0) {
        engine::Log::Warning("Location outside grid!");
        return result;
    }
    const Direction back = BackDirection(n);
    Walk startWalk = WalkFrom(c0, back, BACK_STEPS, true);
    GridUnit* cs = startWalk.cell;
    if (startWalk.notWalked >= 1) {
        engine::Log::Info("Did not find entire start point path");
        // Turned walks are accepted with at most 1 step left. When none qualifies, cs stays the
        // cell that the straight walk returned.
        int best = 2;
        for (std::size_t i = 0; i < START_ANGLES.size(); ++i) {
            const Walk walk = WalkFrom(c0, Rotated(back, START_ANGLES[i]), BACK_STEPS, true);
            const bool enabled = IsEnabled(walk.cell);
            if (walk.notWalked < best && enabled) {
                cs = walk.cell;
                best = walk.notWalked;
            }
            // Both 45 degree turns are compared before the loop may stop; wider ones are tried
            // only until one ends on an enabled cell.
            if (i >= 2 && enabled) break;
        }
    }
    if (!cs) return result;

    const float seconds = static_cast<float>(durationMS) / 1000.0f;
    const float reach = seconds * MovingCameraAction::MAX_SPEED;
    // Whole cells coverable within the duration, capped by MAX_DISTANCE and never below 1: a reach
    // of 0.4 still asks for one step, and the end position is shortened further down.
    const int steps = std::max(
        1, static_cast<int>(std::floor(std::clamp(reach, 0.0f, static_cast<float>(MovingCameraAction::MAX_DISTANCE)))));
    const Direction along = StepDirection(m.x, m.z);
    // Unlike the walks back, the camera's own path passes false for ignoreDisabled.
    Walk end = WalkFrom(cs, along, steps, false);
    if (end.notWalked > 0) {
        for (float turn : {45.0f, -45.0f}) {
            const Walk tried = WalkFrom(cs, Rotated(along, turn), steps, false);
            // A turned path replaces the straight one only if it gets strictly further, so a tie
            // keeps the direction asked for.
            if (tried.notWalked < end.notWalked) end = tried;
        }
    }
    // Without an end cell the camera stays where it starts: the distance is then 0 and both points
    // coincide.
    GridUnit* ce = end.cell ? end.cell : cs;

    const engine::Vector3 startCell = CellPosition(*cs);
    const engine::Vector3 endCell = CellPosition(*ce);
    CameraData first;
    first.Position = {startCell.x, start.y, startCell.z};
    // Uses the original line from start to aim, not the line from the chosen cell, so the view
    // stays parallel to it.
    first.Rotation = LookEuler(d);
    first.FOV = STILL_FOV;
    CameraData second;
    second.Rotation = engine::Vector3::Zero();
    second.FOV = 0.0f;
    const engine::Vector3 way = endCell - startCell;
    const float distance = way.Magnitude();
    // Stops the move short when the end cell is too far for the duration: with a reach of 2 and
    // cells 3 apart, the camera ends two thirds of the way. For a duration of zero or more, this
    // branch also implies a nonzero distance, which the division needs.
    if (distance > reach) {
        const engine::Vector3 unit = way / distance;
        second.Position = {first.Position.x + reach * unit.x, start.y, first.Position.z + reach * unit.z};
    } else {
        second.Position = {endCell.x, start.y, endCell.z};
    }
    result.ok = true;
    result.points = {first, second};
    return result;
}

GridShotPlacement::Result GridShotPlacement::WideShot(const LogicalGrid& grid, const engine::Vector3& actorObject,
                                                      const engine::Vector3& actorPosition, float eyeY,
                                                      const engine::Vector3& centre,
                                                      const engine::Vector3& cameraPosition) {
    Result result;
    const engine::Vector3 n = (centre - actorObject).Normalized();
    engine::Vector3 side = engine::Vector3{-n.z, 0.0f, n.x}.Normalized();
    const engine::Vector3 far = actorObject + n * 100.0f;
    // Picks the perpendicular on the camera's side of the line from actor to centre. The 100 units
    // along n do not affect the sign, since side is perpendicular to n in x and z.
    if ((cameraPosition.x - far.x) * side.x + (cameraPosition.z - far.z) * side.z < 0.0f) side = side * -1.0f;
    // Halfway between n and side, so the walk goes past the centre and outwards. For n = (0, 0, 1)
    // and side (1, 0, 0) it is about (0.71, 0, 0.71), the diagonal step (1, 1).
    const engine::Vector3 w = (n + side).Normalized();
    const Direction step{static_cast<int>(std::nearbyint(w.x)), static_cast<int>(std::nearbyint(w.z))};
    GridUnit* from = Pathfinder::FindLocation(grid, centre);
    if (!from) {
        engine::Log::Warning("Location outside grid!");
        return result;
    }
    const Walk walk = WalkFrom(from, step, WIDE_STEPS, true);
    // Falls back to the centre's own cell when the walk returns none, so a centre on the grid
    // always gives a point.
    const engine::Vector3 u = CellPosition(walk.cell ? *walk.cell : *from);
    CameraData point;
    // Here the cell's height is added to the eye height, whereas the other shots ignore the cell's
    // height.
    point.Position = {u.x, eyeY + u.y, u.z};
    point.Rotation = LookEuler({actorPosition.x + 0.5f * n.x - u.x, actorPosition.y + 0.5f * n.y,
                                actorPosition.z + 0.5f * n.z - u.z});
    point.FOV = MathHelp::CalculateFieldOfView(1.2f, 20.0f);
    result.ok = true;
    result.points.push_back(point);
    return result;
}

} // namespace qv
