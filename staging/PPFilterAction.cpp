#include "staging/PPFilterAction.h"

#include "engine/PostProcessVolume.h"

namespace qv {

void PPFilterAction::Apply() {
    if (volume != nullptr) volume->SetEnabled(true);
}

void PPFilterAction::Reset() {
    if (volume != nullptr) volume->SetEnabled(false);
}

} // namespace qv
