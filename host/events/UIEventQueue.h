#pragma once
// The queue of pass-through touches and, late in every frame, their sorting into touch groups (one
// per finger) for the readers of the next frame updates. Touches are added from the kit's thread.
#include "host/events/IUIEventInputHandler.h"
#include "host/events/TouchGroup.h"

#include "engine/Component.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace qv {

class UIEventQueue : public engine::Component {
public:
    static UIEventQueue* Instance();

    void Initialize(bool disableInputEvents);
    // Any thread. Dropped while input events are disabled or before Initialize.
    void AddEvent(const QuorvaneInputEvent& event);

    std::size_t TouchGroupCount() const { return touchGroups_ ? touchGroups_->size() : 0; }
    // None out of range.
    const TouchGroup* GetTouchGroup(int index) const;

    // The grouping pass, at the given engine time (LateUpdate passes the frame's time).
    void GroupTouches(float now);

    void LateUpdate() override;
    void OnDestroy() override;

private:
    std::mutex lock_;
    bool initialized_ = false;
    bool isInputEventsDisabled_ = false;
    std::deque<QuorvaneInputEvent> inputEvents_;
    std::optional<std::vector<TouchGroup>> touchGroups_;
};

} // namespace qv
