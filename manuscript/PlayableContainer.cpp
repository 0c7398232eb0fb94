#include "manuscript/PlayableContainer.h"

#include "manuscript/InstructionBase.h"
#include "manuscript/InstructionTrack.h"

namespace qv {

PlayableContainer::PlayableContainer(InstructionBase* instruction_, qv::TrackType trackType)
    : TrackType(trackType), instruction(instruction_) {}

bool PlayableContainer::IsNull() const { return !instruction; }

bool PlayableContainer::IsValidContainer(InstructionTrack* track) const {
    InstructionBase* live = instruction.Get();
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
