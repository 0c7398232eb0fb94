#pragma once
// One cell of an instruction track: the instruction at one index, or an empty placeholder that
// carries the track type of the instruction occupying that index elsewhere in the tree.
#include "manuscript/TrackType.h"

#include "engine/Ref.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace qv {

class InstructionBase;
class InstructionTrack;
class PlayableContainer;

// A track's span rule: how long a cell's instruction spans, given the cell and the next one.
using TimeSpanCalculator = std::function<std::int32_t(const PlayableContainer* cell, const PlayableContainer* next)>;

class PlayableContainer {
public:
    PlayableContainer(InstructionBase* instruction, qv::TrackType trackType);

    std::int32_t ContainerIndex = 0;
    std::int32_t ContainerStartTime = 0;
    std::int32_t ContainerStopTime = 0;
    qv::TrackType TrackType;
    // Reads as empty once the instruction is destroyed, so a cell kept by a routine never leads
    // to a freed instruction.
    engine::Ref<InstructionBase> instruction;

    bool IsNull() const;
    bool IsValidContainer(InstructionTrack* track) const;
    // The cell's index and its instruction's.
    void SetIndex(std::int32_t index);
    void SetContainerStartTime(std::int32_t ms) { ContainerStartTime = ms; }
    // The stop time by the track's span rule, measured from the next cell of the track that holds
    // an instruction (the track's last cell when there is none).
    void SetContainerStopTime(const InstructionTrack& track, const TimeSpanCalculator& rule);
    // The same with the track's next cell that holds an instruction already found (none: there is none).
    void SetContainerStopTime(const InstructionTrack& track, const TimeSpanCalculator& rule,
                              std::shared_ptr<PlayableContainer> next);
};

using PlayableContainerPtr = std::shared_ptr<PlayableContainer>;

} // namespace qv
