/*
 * Turns a character template into a live platform character and later takes it down again.
 * Instantiate asks the installed factory for an actor, polls it once per frame, and ends in either
 * onLoaded with an instance or the shared failure path. The instance keeps the actor together with
 * references to its avatar and host objects, through which activity and destruction work.
 */
#include "content/DovinaCCInstance.h"

#include "content/ContentBase.h"
#include "content/ContentLoadWarnings.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace qv {
namespace {

// Built on first use, so a factory may be installed even during static initialisation; the whole
// program shares this one.
DovinaCCInstance::ActorFactory& Factory() {
    static DovinaCCInstance::ActorFactory factory;
    return factory;
}

// Serves the messages only; a template without a text name still loads.
std::string NameOf(const engine::Json& characterTemplate) {
    if (characterTemplate.is_object()) {
        auto it = characterTemplate.find("name");
        if (it != characterTemplate.end() && it->is_string()) return it->get<std::string>();
    }
    return "(unnamed)";
}

} // namespace

DovinaCCInstance::DovinaCCInstance(std::shared_ptr<IDovinaActor> actor, ResourceType type)
    : ContentInstance(type), dovinaActor(std::move(actor)) {
    if (!dovinaActor) return;
    Instance = dovinaActor->AvatarObject();
    characterInstance = dovinaActor->HostObject();
}

void DovinaCCInstance::SetActorFactory(ActorFactory factory) { Factory() = std::move(factory); }

bool DovinaCCInstance::HasActorFactory() { return static_cast<bool>(Factory()); }

engine::Routine DovinaCCInstance::Instantiate(engine::Json characterTemplate, ManuscriptLoadState* loadState,
                                              LoadedCallback onLoaded, FailedCallback onFailed, double timeoutSeconds) {
    const std::string name = NameOf(characterTemplate);
    // The single way out for failures: warn, destroy the actor if there is one, then tell the
    // caller, who therefore hears of it after the actor's Destroy call.
    auto fail = [&](const std::string& error, const std::shared_ptr<IDovinaActor>& actor) {
        ContentLoadWarnings::Report(error);
        if (actor) actor->Destroy();
        if (onFailed) onFailed(error);
    };
    std::string error;
    std::shared_ptr<IDovinaActor> actor;
    if (const ActorFactory& factory = Factory()) {
        actor = factory(characterTemplate, error);
    } else {
        error = "The avatar platform is not installed: avatar character \"" + name + "\" cannot be loaded";
    }
    if (!actor) {
        fail(error.empty() ? "Avatar character \"" + name + "\" could not be made" : error, nullptr);
        co_return;
    }
    const double start = engine::Time::UnscaledTimeSinceStart();
    // An actor that is initialised but carries a load error still enters the loop and fails there;
    // one that is ready without an error skips it and is handed over without waiting a frame.
    while (!actor->IsInitialized() || !actor->LoadError().empty()) {
        if (const std::string why = actor->LoadError(); !why.empty()) {
            fail(why, actor);
            co_return;
        }
        if (ContentBase::AbortContentLoad(loadState)) {
            fail("Loading avatar character \"" + name + "\" was given up: the manuscript was unloaded", actor);
            co_return;
        }
        // Measured in unscaled time, so slowing or pausing the game clock does not stretch the
        // limit. With a limit of 0, an actor that is not ready at the first check fails at once.
        if (engine::Time::UnscaledTimeSinceStart() - start >= timeoutSeconds) {
            fail("Avatar character \"" + name + "\" was not ready after " + std::to_string(static_cast<int>(timeoutSeconds)) +
                     " s; its load was given up",
                 actor);
            co_return;
        }
        co_await engine::NextFrame{};
    }
    // Reached only by an initialised actor, as the call requires, and before onLoaded can see the
    // instance.
    actor->ApplyQuorvaneSettings();
    auto instance = std::make_unique<DovinaCCInstance>(std::move(actor), ResourceType::Actor);
    if (onLoaded) onLoaded(std::move(instance));
}

bool DovinaCCInstance::IsActive() const {
    engine::Object* object = characterInstance.Get();
    return object && object->ActiveSelf();
}

void DovinaCCInstance::SetActive(bool active) {
    if (engine::Object* object = characterInstance.Get()) object->SetActive(active);
}

void DovinaCCInstance::Destroy() {
    // The actor is asked again because its avatar may differ from the one noted at construction;
    // the noted reference serves only when there is no actor.
    engine::Object* avatar = dovinaActor ? dovinaActor->AvatarObject() : Instance.Get();
    if (avatar && !avatar->IsDestroyed()) avatar->GetScene().Destroy(avatar);
    Instance = nullptr;
    if (dovinaActor) dovinaActor->Destroy();
}

} // namespace qv
