#pragma once
// The timeline's camera and filter actions and their page options, made by staging's factories.
#include "manuscript/ITimelineActionFactory.h"

namespace qv {

class TimelineActionFactory final : public ITimelineActionFactory {
public:
    std::unique_ptr<CameraActionBase> CreateCameraAction(const std::string& instructionType,
                                                         engine::Json& entry) override;
    std::unique_ptr<CameraActionBase> CreateDefaultCameraAction(bool isOverride) override;
    std::unique_ptr<FilterActionBase> GetFilterAction(const engine::Json& filter) override;
    engine::Json SerializeCameraOptions(const CameraOptions& options) override;
    engine::Json SerializeFilterOptions(const engine::Json& filter) override;

    // The one instance the program provides to the manuscript.
    static TimelineActionFactory& Shared();
};

} // namespace qv
