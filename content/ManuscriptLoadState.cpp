/*
 * Advances the load record through its states, keeping the two flags in step and running the
 * activated or unloaded callback on the way.
 */
#include "content/ManuscriptLoadState.h"

namespace qv {

ManuscriptLoadState::ManuscriptLoadState(std::string id, ILoadedManuscript* owner)
    : manuscriptID(std::move(id)), manuscript(owner) {}

void ManuscriptLoadState::SetState(ManuscriptLoadingState newState) {
    state = newState;
    if (newState == ManuscriptLoadingState::ManuscriptActive) {
        if (ManuscriptActivated) {
            ManuscriptActivated(manuscript ? manuscript->SerializeInstructions() : engine::Json::object());
        }
        // Set after the callback. If that callback moved on to unloading, this line overwrites the
        // cleared flag, and the check of the stored state below clears it again.
        isLoaded = true;
    }
    // The callback may have moved the state on.
    if (state == ManuscriptLoadingState::ManuscriptUnloading) {
        isUnloaded = true;
        isLoaded = false;
    } else if (state == ManuscriptLoadingState::ManuscriptUnloaded) {
        if (ManuscriptUnloaded) ManuscriptUnloaded(engine::Json::object());
        isUnloaded = true;
        isLoaded = false;
    }
}

} // namespace qv
