#pragma once
// The way the manuscript state machine gets its film-recording, film-saving and animated-image
// states: Install hands the machine a factory that makes them over the given preview.
//
//   RecordingStates::Install([preview = engine::Ref<PreviewController>(...)] { return preview.Get(); });
//
// (where the preview controller implements IRecordingPreview). The getter is asked at every use, so it may answer null while no preview exists (then a
// recording fails with its reason instead of touching a renderer that is gone).
#include "render/RecorderBase.h"

#include "manuscript/ManuscriptBaseState.h"

#include <memory>

namespace qv {

class RecordingStates {
public:
    static void Install(RecorderBase::PreviewGetter preview);
    // Back to the stand-ins that refuse these requests.
    static void Uninstall();
    // The state for RecordingState, SaveRecordingState or ExportGIFState; none for any other.
    static std::unique_ptr<ManuscriptBaseState> Create(ManuscriptState state, IManuscriptStateHost* host,
                                                       ManuscriptManager* manager, ChangeManuscriptStateFn changeState,
                                                       const RecorderBase::PreviewGetter& preview);
};

} // namespace qv
