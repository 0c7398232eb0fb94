#include "manuscript/PlayableContainer.h"

#include "manuscript/InstructionBase.h"
#include "manuscript/InstructionTrack.h"

namespace qv {

bool PlayableContainer::IsValidContainer(InstructionTrack* track) const {
    return instruction != nullptr && instruction->IsValidContainer(track);
}

void PlayableContainer::SetIndex(std::int32_t index) {
    ContainerIndex = index;
    if (instruction) instruction->SetIndex(index);
}

void PlayableContainer::SetContainerStopTime(const InstructionTrack& track, const TimeSpanCalculator& rule) {
    PlayableContainerPtr next = track.GetNextActualContainer(ContainerIndex);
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
