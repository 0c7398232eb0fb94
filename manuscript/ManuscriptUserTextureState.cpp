/*
 * Checks that a picture can be chosen for a scene, then leaves the rest to callbacks that may run
 * after the call has ended. EnterState either refuses at once, with one message and a step back to
 * Edit, or opens the dialog and returns with the promise still open. That promise is then settled
 * from the dialog's callback, directly or through the library's status.
 */
#include "manuscript/ManuscriptUserTextureState.h"

#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/InstructionBase.h"
#include "manuscript/PickedFiles.h"
#include "manuscript/PlayableContainer.h"

#include "engine/Log.h"
#include "engine/Ref.h"

namespace qv {
void ManuscriptUserTextureState::EnterState(StatePromise promise, const engine::Json&, const engine::Json& arguments) {
    index = IntArgument(arguments, 0, -1);
    std::string message;
    const PlayableContainerPtr container = manager->GetContainerAtIndex(index);
    if (!container) {
        message = "Could not create a user texture, make sure the scene is available.";
    } else if (!container->instruction) {
        message = "Could not find scene instruction.";
    } else if (manager->IsPlaybackRunning()) {
        message = "Can't select texture! Playback running.";
    } else if (!host->HasFileDialog()) {
        // The page would wait for ever on a platform without a picker.
        message = "No file picker is available.";
    } else {
        // The dialog may answer after the manager is gone, so the callback holds a Ref that then
        // reads as empty, and its own copy of the index, which a later entry cannot overwrite.
        engine::Ref<ManuscriptManager> library(manager);
        const std::int32_t chosenIndex = index;
        std::function<void(const engine::Json&)> answer = StatusAnswer(std::move(promise));
        host->OpenFileDialog(PickerTitle, {"png", "jpeg", "jpg"},
                             [library, chosenIndex, answer](const std::string& path, const std::string& pickerMessage) {
                                 if (path.empty()) {
                                     answer(Cancelled());
                                 } else if (ManuscriptManager* live = library.Get()) {
                                     // The picture is read before the answer: the picked file goes then.
                                     live->SetUserTexture(chosenIndex, path, pickerMessage, [answer, path](const engine::Json& status) {
                                         PickedFiles::Release(path);
                                         answer(status);
                                     });
                                 } else {
                                     // No import will read the file now, so it is released here.
                                     PickedFiles::Release(path);
                                     answer(DisplayError("Could not select a picture."));
                                 }
                             });
        // The promise has been moved into the answer, so the refusal below must not run.
        return;
    }
    Reject(promise, DisplayError(message));
    Feed(ManuscriptAction::Edit);
}

} // namespace qv
