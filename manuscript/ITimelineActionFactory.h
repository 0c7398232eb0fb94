#pragma once
// Makes the camera and filter actions of the timeline and the option objects sent to the editor
// page with an instruction. The staging subsystem implements it; the program provides it at
// start-up.
#include "manuscript/CameraActionBase.h"
#include "manuscript/FilterActionBase.h"

#include "engine/Json.h"

#include <memory>
#include <string>

namespace qv {

class CameraOptions;

class ITimelineActionFactory {
public:
    virtual ~ITimelineActionFactory() = default;

    // From the entry's "parameters"."camera"; may rewrite that member. Every entry should get an
    // action; none leaves the index without one.
    virtual std::unique_ptr<CameraActionBase> CreateCameraAction(const std::string& instructionType,
                                                                 engine::Json& entry) = 0;
    // The automatic shot, with or without override; replaces actions that fail to initialise.
    virtual std::unique_ptr<CameraActionBase> CreateDefaultCameraAction(bool isOverride) = 0;
    // From an instruction's "filter" parameter (null or not an object: keep the filter in force).
    virtual std::unique_ptr<FilterActionBase> GetFilterAction(const engine::Json& filter) = 0;

    virtual engine::Json SerializeCameraOptions(const CameraOptions& options) = 0;
    virtual engine::Json SerializeFilterOptions(const engine::Json& filter) = 0;

    // The provided factory, or nullptr before start-up provides one.
    static ITimelineActionFactory* Current();
    static void Provide(ITimelineActionFactory* factory);
};

} // namespace qv
