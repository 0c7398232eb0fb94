#pragma once
// Saves the film the recording stashed (by its "id") into the films folder under the page's
// "title", with its subtitle file beside it; the stash is released once the save has answered.
#include "render/FilmSaveHandler.h"

#include "manuscript/ManuscriptBaseState.h"

namespace qv {

class ManuscriptSaveRecordingState : public ManuscriptBaseState {
public:
    static constexpr const char* DIALOG_TITLE = "Save Quorvane Movie";
    static constexpr const char* DEFAULT_NAME = "quorvaneMovie";

    ManuscriptSaveRecordingState(IManuscriptStateHost* host, ManuscriptManager* manager, ChangeManuscriptStateFn changeState);

    void EnterState(StatePromise promise, const engine::Json& jsonData, const engine::Json& arguments) override;
    void ExitState() override {}

    FilmSaveHandler& SaveHandler() { return saveHandler; }

private:
    FilmSaveHandler saveHandler;
};

} // namespace qv
