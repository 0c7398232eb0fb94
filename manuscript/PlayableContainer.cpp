#include "manuscript/PlayableContainer.h"

#include "manuscript/InstructionBase.h"
#include "manuscript/InstructionTrack.h"

namespace qv {

PlayableContainer::PlayableContainer(InstructionBase* instruction_, qv::TrackType trackType)
    : TrackType(trackType), instruction(instruction_) {}

// A handle never set is told apart without resolving it: most cells of a track are empty, and a
// long film's timeline asks about them thousands of times per index.
bool PlayableContainer::IsNull() const { return !instruction.WasSet() || !instruction; }

bool PlayableContainer::IsValidContainer(InstructionTrack* track) const {
    InstructionBase* live = instruction.WasSet() ? instruction.Get() : nullptr;
    return live && live->IsValidContainer(track);
}

void PlayableContainer::SetIndex(std::int32_t index) {
    ContainerIndex = index;
    if (instruction) instruction->SetIndex(index);
}

void PlayableContainer::SetContainerStopTime(const InstructionTrack& track, const TimeSpanCalculator& rule) {
    SetContainerStopTime(track, rule, track.GetNextActualContainer(ContainerIndex));
}

void PlayableContainer::SetContainerStopTime(const InstructionTrack& track, const TimeSpanCalculator& rule,
                                             PlayableContainerPtr next) {
    if (!next) {
        if (IsNull()) {
            ContainerStopTime = ContainerStartTime;
            return;
        }
        next = track.TrackContainers().back();
    }
    ContainerStopTime = ContainerStartTime + (rule ? rule(this, next.get()) : 0);
}

} // namespace qv
