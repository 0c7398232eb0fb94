/*
 * Turns two option values, each a share of the play length, into two spans of whole milliseconds
 * and drives at most one transition per update. The constructor fixes the spans once.
 * UpdateTransitions compares the given time with them, resets the transition that is not due, sets
 * up the one that is and hands it its progress from 0 to 1. ProvideToTimeline registers the
 * factory through which the instruction track obtains controllers.
 */
#include "render/InOutTransitionController.h"

#include "render/TransitionFactory.h"

#include "manuscript/InstructionTrack.h"

#include "engine/Log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace qv {
namespace {

// to_chars gives the shortest text that reads back as the same float, so 0.1f shows as "0.1" where
// to_string would show "0.100000".
std::string ShortText(float value) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::to_string(value);
}

// A span of no length is at its end at its single millisecond.
float Normalized(std::int32_t elapsed, std::int32_t span) {
    return span <= 0 ? 1.0f : static_cast<float>(elapsed) / static_cast<float>(span);
}

} // namespace

InOutTransitionController::InOutTransitionController(const TransitionOptions& inOptions,
                                                     const TransitionOptions& outOptions, std::int32_t length) {
    // Without a positive length both transitions stay null and hasDuration false, which makes
    // UpdateTransitions return at once.
    if (length <= 0) return;
    hasDuration = true;
    inTransition = TransitionFactory::GetTransitionFromType(&inOptions);
    outTranstion = TransitionFactory::GetTransitionFromType(&outOptions);
    totalDuration = length;
    inStartTime = 0;
    outEndTime = length;
    const float total = static_cast<float>(length);
    // NaN is caught first because clamp would pass it on and its conversion to an integer is
    // undefined. A value of 0.25 with a length of 2000 gives 500.
    const float inSpan = std::isnan(inOptions.Value) ? 0.0f : std::clamp(inOptions.Value * total, 0.0f, total);
    const float outSpan = std::isnan(outOptions.Value) ? 0.0f : std::clamp(outOptions.Value * total, 0.0f, total);
    inEndTime = static_cast<std::int32_t>(std::floor(inSpan + static_cast<float>(inStartTime)));
    outStartTime = static_cast<std::int32_t>(std::floor(static_cast<float>(outEndTime) - outSpan));
    // An overlap is only logged and the spans stay as computed. Equal times are accepted.
    if (outStartTime < inEndTime) {
        engine::Log::Error("Overlapping times for in transition and out transition!  In Transition Value:" +
                           ShortText(inOptions.Value) + " Out Transition Value: " + ShortText(outOptions.Value) +
                           " Total length: " + std::to_string(length));
    }
}

InOutTransitionController::~InOutTransitionController() = default;

void InOutTransitionController::ProvideToTimeline() {
    InstructionTrack::SetTransitionControllerFactory(
        [](const engine::Json& in, const engine::Json& out, std::int32_t length) -> std::shared_ptr<IInOutTransitionController> {
            return std::make_shared<InOutTransitionController>(TransitionOptions(in), TransitionOptions(out), length);
        });
}

void InOutTransitionController::ResetAndSetup(TransitionBase* toReset, TransitionBase* toSetup) {
    if (toReset && toReset->IsSetup()) toReset->Reset();
    if (toSetup && !toSetup->IsSetup()) toSetup->Setup();
}

void InOutTransitionController::UpdateTransitions(std::int32_t currentMs) {
    if (!hasDuration) return;
    if (inTransition && currentMs >= inStartTime && currentMs <= inEndTime) {
        ResetAndSetup(outTranstion.get(), inTransition.get());
        inTransition->Update(Normalized(currentMs, inEndTime));
        return;
    }
    if (outTranstion && currentMs >= outStartTime && currentMs <= outEndTime) {
        ResetAndSetup(inTransition.get(), outTranstion.get());
        // With an out span from 1500 to 2000, time 1750 gives 250 / 500 = 0.5.
        outTranstion->Update(Normalized(currentMs - outStartTime, outEndTime - outStartTime));
        return;
    }
    ResetTransitions();
}

void InOutTransitionController::ResetTransitions() {
    if (inTransition && inTransition->IsSetup()) inTransition->Reset();
    if (outTranstion && outTranstion->IsSetup()) outTranstion->Reset();
}

} // namespace qv
