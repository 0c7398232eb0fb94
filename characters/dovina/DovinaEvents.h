#pragma once
// Relays the kit's load events on the host: "created" once the live avatar exists, "initialised"
// once the kit reports it. Each fires once; a listener added after it fired runs at once.
#include "engine/Component.h"
#include "engine/Routine.h"

#include <functional>
#include <vector>

namespace qv {

class DovinaEvents : public engine::Component {
public:
    static constexpr const char* CONTEXT_OBJECT_NAME = "Dovina Context";

    // One-shot: untriggered (listeners collect), then triggered for good.
    class OneShotEvent {
    public:
        void Subscribe(std::function<void()> listener);
        // Runs and clears the listeners the first time; later calls do nothing.
        void Trigger();
        bool IsTriggered() const { return triggered_; }

    private:
        bool triggered_ = false;
        std::vector<std::function<void()>> listeners_;
    };

    OneShotEvent InitializedEvent;
    OneShotEvent CreatedEvent;

    // The host's child "Dovina Context", or null while the kit has not made it.
    engine::Object* DovinaContextGO() const;

    void Start() override;
    void Update() override;

private:
    engine::Routine Relay();
};

} // namespace qv
