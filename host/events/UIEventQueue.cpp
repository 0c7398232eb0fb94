/*
 * Collects touches from another thread and, once per LateUpdate, sorts them by finger into touch
 * groups. AddEvent appends under the lock; GroupTouches takes the whole batch in one swap, retires
 * ended and idle groups, then applies the batch in arrival order. The lock covers the queue and
 * its flags but not touchGroups_, so Initialize, GroupTouches and the group readers must share one
 * thread. Until Initialize has run, touches are dropped and there are no groups.
 */
#include "host/events/UIEventQueue.h"

#include "engine/Log.h"
#include "engine/Time.h"

#include <atomic>
#include <string>

namespace qv {

namespace {
std::atomic<UIEventQueue*> gInstance{nullptr};

bool Closes(std::int32_t phase) {
    return phase == static_cast<std::int32_t>(TouchPhase::Ended) || phase == static_cast<std::int32_t>(TouchPhase::Canceled);
}
} // namespace

UIEventQueue* UIEventQueue::Instance() { return gInstance.load(); }

void UIEventQueue::Initialize(bool disableInputEvents) {
    {
        std::lock_guard lock(lock_);
        initialized_ = true;
        isInputEventsDisabled_ = disableInputEvents;
        inputEvents_.clear();
    }
    touchGroups_.emplace();
    gInstance.store(this);
}

void UIEventQueue::OnDestroy() {
    UIEventQueue* self = this;
    // Clears the pointer only if it still names this queue, leaving a later one in place.
    gInstance.compare_exchange_strong(self, nullptr);
}

void UIEventQueue::AddEvent(const QuorvaneInputEvent& event) {
    std::lock_guard lock(lock_);
    if (!initialized_ || isInputEventsDisabled_) return;
    inputEvents_.push_back(event);
}

const TouchGroup* UIEventQueue::GetTouchGroup(int index) const {
    if (!touchGroups_ || index < 0 || static_cast<std::size_t>(index) >= touchGroups_->size()) return nullptr;
    // Points into the vector: the next GroupTouches or Initialize may move or erase the group.
    return &(*touchGroups_)[static_cast<std::size_t>(index)];
}

void UIEventQueue::LateUpdate() { GroupTouches(static_cast<float>(engine::Time::TimeSinceStart())); }

void UIEventQueue::GroupTouches(float now) {
    if (!touchGroups_) return;
    std::deque<QuorvaneInputEvent> waiting;
    {
        std::lock_guard lock(lock_);
        waiting.swap(inputEvents_);
    }
    auto& groups = *touchGroups_;
    for (auto it = groups.begin(); it != groups.end();) {
        // An idle pass leaves the last batch readable; old touches go only when new ones have
        // come.
        if (!waiting.empty()) it->Touches.clear();
        // Ended in an earlier pass, so readers have had the time between two passes to see it.
        if (it->Ended) {
            it = groups.erase(it);
            continue;
        }
        // Strictly more than 5 seconds: with a last touch at 10.0, a pass at 15.0 keeps the group
        // and one at 15.5 ends it. The pass after that erases it.
        if (now - it->lastTouch > TouchGroup::TOUCHGROUP_TIMEOUT) {
            it->Ended = true;
            for (auto& touch : it->Touches) touch.Phase = static_cast<std::int32_t>(TouchPhase::Canceled);
            engine::Log::Info("touchgroup with id: " + std::to_string(it->Identifier) + " has timed out.");
        }
        ++it;
    }
    for (const QuorvaneInputEvent& event : waiting) {
        TouchGroup* found = nullptr;
        for (auto& group : groups) {
            if (group.Identifier == event.Identifier) {
                found = &group;
                break;
            }
        }
        if (found) {
            if (Closes(event.Phase)) {
                found->Ended = true;
                found->AddTouch(event, now);
            } else if (!found->Ended) {
                found->AddTouch(event, now);
            }
        } else if (event.Phase == static_cast<std::int32_t>(TouchPhase::Began)) {
            // Only Began opens a group; other phases of an unknown finger are dropped. The
            // push_back below may move the groups, which is harmless because found is looked up
            // anew for each event.
            TouchGroup group;
            group.Identifier = event.Identifier;
            group.AddTouch(event, now);
            groups.push_back(std::move(group));
        }
    }
}

} // namespace qv
