#pragma once
// Where the grid-placed shots stand: cells of the scene's walkable grid found by walking from the
// cell of the shot's start point, and the camera points made from them. The still and moving shots
// step back from the line of sight, trying turned directions where the way is blocked; the wide
// shot steps diagonally from the actors' centre towards the scene camera's side.
#include "staging/CameraTypes.h"

#include "contentfile/SerializedTypes.h"
#include "content/CameraData.h"

#include "engine/Vector3.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class InstructionTrack;
class LogicalGrid;
class SceneInstruction;

class GridShotPlacement {
public:
    using Direction = std::pair<int, int>;
    struct Walk {
        GridUnit* cell = nullptr;
        int notWalked = 0;
    };
    // A shot's computation: false when it fails (the timeline then puts a default in its place);
    // true with no points when it keeps those it had.
    struct Result {
        bool ok = false;
        std::vector<CameraData> points;
    };

    static constexpr float STILL_FOV = 30.0f;
    static constexpr int BACK_STEPS = 2;
    static constexpr int WIDE_STEPS = 4;

    // Each component rounded to the nearest integer (halves to even) and clamped to -1..1.
    static Direction StepDirection(float x, float z);
    // (x, 0, z) turned by angle degrees about the up axis (positive turns +z towards +x), as a step.
    static Direction Rotated(Direction direction, float angle);
    static Walk WalkFrom(GridUnit* start, Direction direction, int steps, bool ignoreDisabled);
    static engine::Vector3 CellPosition(const GridUnit& cell);
    static bool IsEnabled(const GridUnit* cell) { return cell && cell->enabled == 255; }

    // The still shot from S looking at A (the aim point).
    static Result StillShot(const LogicalGrid& grid, const engine::Vector3& start, const engine::Vector3& aim);
    // The moving shot from S along the camera type's direction over durationMS; 0 ms walks one step.
    static Result MovingShot(const LogicalGrid& grid, const engine::Vector3& start, const engine::Vector3& aim,
                             CameraTypes cameraType, std::int32_t durationMS);
    // The wide shot of an actor (its object at actorObject, its placed position actorPosition, its
    // eye height eyeY) around the centre M, with the scene camera at cameraPosition.
    static Result WideShot(const LogicalGrid& grid, const engine::Vector3& actorObject,
                           const engine::Vector3& actorPosition, float eyeY, const engine::Vector3& centre,
                           const engine::Vector3& cameraPosition);
    // The start S (the eye of the actor at the location, else the location at head height) and
    // the aim A (the look-at location's point moved 0.1 towards the scene camera's back) of a
    // still or moving shot, in the scene in force at the index; none without the scene or either
    // location.
    struct SightLine {
        engine::Vector3 start;
        engine::Vector3 aim;
        SceneInstruction* scene = nullptr;
    };
    static std::optional<SightLine> LineOfSight(InstructionTrack* mainTrack, std::int32_t index,
                                                const std::string& locationID, const std::string& lookatID);
    // The scene in force at the index, when it is a scene instruction.
    static SceneInstruction* SceneAt(InstructionTrack* mainTrack, std::int32_t index);

    // The move's direction for the camera type, from the normalised line of sight.
    static engine::Vector3 MoveDirection(CameraTypes cameraType, const engine::Vector3& n);
};

} // namespace qv
