#pragma once
// The in- and out-transition of one playing instruction, on a schedule of instruction time in
// milliseconds: the in span from 0, the out span to the play length, each its share of the length.
// Where the spans overlap the in-transition wins; outside both, both rest reset.
#include "render/TransitionBase.h"
#include "render/TransitionOptions.h"

#include "manuscript/IInOutTransitionController.h"

#include <cstdint>
#include <memory>

namespace qv {

class InOutTransitionController : public IInOutTransitionController {
public:
    InOutTransitionController(const TransitionOptions& inOptions, const TransitionOptions& outOptions, std::int32_t length);
    ~InOutTransitionController() override;

    void UpdateTransitions(std::int32_t currentMs) override;
    void ResetTransitions() override;
    // Resets the one when set up, then sets up the other when not; either may be null.
    static void ResetAndSetup(TransitionBase* toReset, TransitionBase* toSetup);
    // Makes the instruction track build one of these for every playing instruction.
    static void ProvideToTimeline();

    bool HasDuration() const { return hasDuration; }
    TransitionBase* InTransition() const { return inTransition.get(); }
    TransitionBase* OutTransition() const { return outTranstion.get(); }
    std::int32_t InStartTime() const { return inStartTime; }
    std::int32_t InEndTime() const { return inEndTime; }
    std::int32_t OutStartTime() const { return outStartTime; }
    std::int32_t OutEndTime() const { return outEndTime; }

private:
    bool hasDuration = false;
    std::unique_ptr<TransitionBase> inTransition;
    std::unique_ptr<TransitionBase> outTranstion;
    std::int32_t totalDuration = 0;
    std::int32_t inStartTime = 0;
    std::int32_t inEndTime = 0;
    std::int32_t outStartTime = 0;
    std::int32_t outEndTime = 0;
};

} // namespace qv
