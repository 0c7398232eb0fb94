/*
 * Two one-shot events are fed from the kit's loader on the same object. Start launches a routine
 * that hooks the loader's callbacks a frame later, while Update also watches for the context
 * object by name. Whichever notices the avatar first fires the created event, and the other then
 * has no effect.
 */
#include "characters/dovina/DovinaEvents.h"

#include "characters/dovina/IDovinaCharacterLoader.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace qv {

void DovinaEvents::OneShotEvent::Subscribe(std::function<void()> listener) {
    if (!listener) return;
    if (triggered_) {
        listener();
        return;
    }
    listeners_.push_back(std::move(listener));
}

void DovinaEvents::OneShotEvent::Trigger() {
    if (triggered_) return;
    // The flag is set and the list moved out before a listener runs, so one that subscribes again
    // is called at once instead of growing the vector being walked.
    triggered_ = true;
    std::vector<std::function<void()>> listeners = std::move(listeners_);
    listeners_.clear();
    for (auto& listener : listeners) listener();
}

engine::Object* DovinaEvents::DovinaContextGO() const {
    for (engine::Transform* child : GetTransform().Children()) {
        if (child->GetObject().Name() == CONTEXT_OBJECT_NAME && !child->GetObject().IsDestroyed()) return &child->GetObject();
    }
    return nullptr;
}

void DovinaEvents::Start() { StartRoutine(Relay()); }

engine::Routine DovinaEvents::Relay() {
    co_await engine::NextFrame{};
    engine::Ref<DovinaEvents> self(this);
    for (engine::Component* component : GetObject().GetComponents<engine::Component>()) {
        auto* loader = dynamic_cast<IDovinaCharacterLoader*>(component);
        if (!loader) continue;
        loader->SetContextCreated([self] {
            if (DovinaEvents* events = self.Get()) events->CreatedEvent.Trigger();
        });
        loader->SetOnInitialized([self] {
            if (DovinaEvents* events = self.Get()) events->InitializedEvent.Trigger();
        });
        break;
    }
}

void DovinaEvents::Update() {
    if (!CreatedEvent.IsTriggered() && DovinaContextGO()) CreatedEvent.Trigger();
}

} // namespace qv
