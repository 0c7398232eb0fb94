/*
 * Switches a post-processing volume that belongs to the renderer. The reference is asked anew on
 * each use, so a filter and its clones do nothing once the volume is destroyed.
 */
#include "staging/PPFilterAction.h"

#include "engine/PostProcessVolume.h"

namespace qv {

PPFilterAction::PPFilterAction(engine::PostProcessVolume* volume_) : volume(volume_) {}

std::unique_ptr<FilterActionBase> PPFilterAction::Clone() const { return std::make_unique<PPFilterAction>(volume.Get()); }

engine::PostProcessVolume* PPFilterAction::Volume() const { return volume.Get(); }

void PPFilterAction::Apply() {
    if (engine::PostProcessVolume* live = volume.Get()) live->SetEnabled(true);
}

void PPFilterAction::Reset() {
    if (engine::PostProcessVolume* live = volume.Get()) live->SetEnabled(false);
}

} // namespace qv
