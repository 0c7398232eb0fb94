#include "manuscript/ManuscriptImportAudioState.h"

#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/PickedFiles.h"
#include "manuscript/PlayableContainer.h"

#include "engine/Log.h"
#include "engine/Ref.h"

#include <filesystem>

namespace qv {

void ManuscriptImportAudioState::EnterState(StatePromise promise, const engine::Json&, const engine::Json& arguments) {
    // Without a dialog nothing can ever be imported: the page is told so and editing goes on,
    // instead of a session that refuses everything until the page thinks of sending Edit.
    if (!host->HasFileDialog()) {
        Reject(promise, DisplayError("No file dialog is available: audio cannot be imported here."));
        Feed(ManuscriptAction::Edit);
        return;
    }
    const std::int32_t index = IntArgument(arguments, 0, -1);
    engine::Ref<ManuscriptManager> library(manager);
    ChangeManuscriptStateFn feed = changeState;
    std::shared_ptr<bool> stateAlive = alive;
    const auto backToEditing = [feed, stateAlive] {
        if (*stateAlive && feed) feed(ManuscriptAction::Edit, std::nullopt, engine::Json::object(), engine::Json::array());
    };
    host->OpenFileDialog("Import audio file", {"wav", "aif", "aiff", "aac", "mp3", "m4a"},
                         [library, index, promise, backToEditing](const std::string& path, const std::string&) mutable {
                             std::error_code ec;
                             if (path.empty()) {
                                 Reject(promise, Cancelled());
                                 backToEditing();
                                 return;
                             }
                             if (!std::filesystem::is_regular_file(path, ec)) {
                                 PickedFiles::Release(path);
                                 engine::Log::Info("Failed to open audio file");
                                 Reject(promise, DisplayError("The chosen audio file could not be read."));
                                 backToEditing();
                                 return;
                             }
                             ManuscriptManager* live = library.Get();
                             if (!live) {
                                 PickedFiles::Release(path);
                                 Reject(promise, engine::Json::object());
                                 return;
                             }
                             live->ImportAudioFile(index, path, [promise, backToEditing, path](bool success, const std::string& text) mutable {
                                 // The line has its own converted copy now, or none: the picked file has done its work.
                                 PickedFiles::Release(path);
                                 if (success) {
                                     Resolve(promise, {{"message", "Success"}, {"fileName", text}});
                                 } else {
                                     // The import names the file it could not take; a reason of its own is a sentence.
                                     const bool sentence = !text.empty() && text.back() == '.';
                                     Reject(promise, DisplayError(sentence ? text
                                                                           : "The audio file “" + text +
                                                                                 "” could not be imported: it is no sound the program can read."));
                                 }
                                 backToEditing();
                             });
                         });
}

} // namespace qv
