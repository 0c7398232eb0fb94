#include "manuscript/ManuscriptUserTextureState.h"

#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/InstructionBase.h"
#include "manuscript/PlayableContainer.h"

#include "engine/Log.h"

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
    } else {
        manager->SetUserTexture(index, StatusAnswer(std::move(promise)));
        return;
    }
    Reject(promise, DisplayError(message));
    Feed(ManuscriptAction::Edit);
}

} // namespace qv
