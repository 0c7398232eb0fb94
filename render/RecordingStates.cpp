/*
 * Connects the manuscript state machine to the states that film, save and export. Install stores a
 * factory in the machine; when the machine asks for a state, the factory calls Create, which picks
 * the class and passes on the host, the manager and the way to change state.
 */
#include "render/RecordingStates.h"

#include "render/ManuscriptExportGIFState.h"
#include "render/ManuscriptRecordingState.h"
#include "render/ManuscriptSaveRecordingState.h"

#include "manuscript/ManuscriptStateMachine.h"

#include "engine/Camera.h"

namespace qv {

void RecordingStates::Install(RecorderBase::PreviewGetter preview) {
    // The factory owns the preview getter, and the states are given it rather than a preview
    // pointer.
    ManuscriptStateMachine::SetRecordingStateFactory(
        [preview = std::move(preview)](ManuscriptState state, IManuscriptStateHost* host, ManuscriptManager* manager,
                                       ChangeManuscriptStateFn changeState) {
            return Create(state, host, manager, std::move(changeState), preview);
        });
}

void RecordingStates::Uninstall() { ManuscriptStateMachine::SetRecordingStateFactory(nullptr); }

std::unique_ptr<ManuscriptBaseState> RecordingStates::Create(ManuscriptState state, IManuscriptStateHost* host,
                                                             ManuscriptManager* manager, ChangeManuscriptStateFn changeState,
                                                             const RecorderBase::PreviewGetter& preview) {
    switch (state) {
        case ManuscriptState::RecordingState:
            return std::make_unique<ManuscriptRecordingState>(host, manager, std::move(changeState), preview);
        case ManuscriptState::SaveRecordingState:
            // Saving gets no preview getter, unlike the two states that render.
            return std::make_unique<ManuscriptSaveRecordingState>(host, manager, std::move(changeState));
        case ManuscriptState::ExportGIFState:
            return std::make_unique<ManuscriptExportGIFState>(host, manager, std::move(changeState), preview);
        // Null tells the caller that the requested state is not one of these three.
        default:
            return nullptr;
    }
}

} // namespace qv
