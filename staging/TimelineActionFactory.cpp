/*
 * Passes the timeline's requests on to staging's own factories and option types, so the manuscript
 * can work through the interface alone; it keeps no state between calls.
 */
#include "staging/TimelineActionFactory.h"

#include "staging/CameraActionFactory.h"
#include "staging/CameraOptions.h"
#include "staging/DefaultCameraAction.h"
#include "staging/FilterFactory.h"
#include "staging/FilterOptions.h"

namespace qv {

std::unique_ptr<CameraActionBase> TimelineActionFactory::CreateCameraAction(const std::string& instructionType,
                                                                            engine::Json& entry) {
    // The entry goes on as a mutable reference, so any change the camera factory makes to it lands
    // in the caller's JSON.
    return CameraActionFactory::CreateCameraAction(instructionType, entry);
}

std::unique_ptr<CameraActionBase> TimelineActionFactory::CreateDefaultCameraAction(bool isOverride) {
    return std::make_unique<DefaultCameraAction>(isOverride);
}

std::unique_ptr<FilterActionBase> TimelineActionFactory::GetFilterAction(const engine::Json& filter) {
    return FilterFactory::GetFilterAction(filter);
}

engine::Json TimelineActionFactory::SerializeCameraOptions(const CameraOptions& options) {
    return options.SerializeToJObject();
}

engine::Json TimelineActionFactory::SerializeFilterOptions(const engine::Json& filter) {
    return FilterOptions(filter).SerializeToJObject();
}

TimelineActionFactory& TimelineActionFactory::Shared() {
    // Built on the first call and kept until the program exits; callers get a reference and don't
    // own it.
    static TimelineActionFactory factory;
    return factory;
}

} // namespace qv
