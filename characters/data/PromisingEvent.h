#pragma once
// A one-shot event: listeners wait until it is triggered; once triggered, a new listener runs at
// once. Main thread only.
#include <cstddef>
#include <functional>
#include <vector>

namespace qv {

class PromisingEvent {
public:
    bool IsTriggered = false;

    void Subscribe(std::function<void()> action) {
        if (IsTriggered) {
            if (action) action();
            return;
        }
        listeners_.push_back(std::move(action));
    }

    // Runs the listeners in order of subscription, those subscribed meanwhile too. A listener that
    // throws leaves the event untriggered with every listener still waiting.
    void Trigger() {
        if (IsTriggered || triggering_) return;
        triggering_ = true;
        try {
            for (std::size_t i = 0; i < listeners_.size(); ++i) {
                const std::function<void()> action = listeners_[i];
                if (action) action();
            }
        } catch (...) {
            triggering_ = false;
            throw;
        }
        triggering_ = false;
        listeners_.clear();
        IsTriggered = true;
    }

    std::size_t ListenerCount() const { return listeners_.size(); }

private:
    std::vector<std::function<void()>> listeners_;
    bool triggering_ = false;
};

} // namespace qv
