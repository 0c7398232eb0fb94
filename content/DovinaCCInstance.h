#pragma once
// A live avatar-platform character: the platform actor's host and avatar objects.
#include "content/ContentInstance.h"
#include "content/IDovinaActor.h"
#include "engine/Json.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <functional>
#include <memory>
#include <string>

namespace qv {

class ManuscriptLoadState;

class DovinaCCInstance : public ContentInstance {
public:
    // Makes the platform actor of a character template; null with the reason in `error`.
    using ActorFactory = std::function<std::shared_ptr<IDovinaActor>(const engine::Json& characterTemplate, std::string& error)>;
    using LoadedCallback = std::function<void(std::unique_ptr<DovinaCCInstance> instance)>;
    using FailedCallback = std::function<void(const std::string& error)>;

    // How long an avatar may take to be built before its load is given up, in seconds of frames.
    static constexpr double INITIALIZE_TIMEOUT_SECONDS = 120.0;

    DovinaCCInstance(std::shared_ptr<IDovinaActor> actor, ResourceType type);

    // Installed by the program with the platform's actor.
    static void SetActorFactory(ActorFactory factory);
    static bool HasActorFactory();

    // Makes the actor, checks once per frame (from now) whether it is initialised, then applies
    // the film settings and hands over the instance. Without a factory or an actor, when the actor
    // reports a load error, on a time-out or when the manuscript is unloaded meanwhile, the actor
    // is destroyed and `onFailed` hears why (also told to ContentLoadWarnings), so later loads do
    // not wait behind it.
    static engine::Routine Instantiate(engine::Json characterTemplate, ManuscriptLoadState* loadState,
                                       LoadedCallback onLoaded, FailedCallback onFailed,
                                       double timeoutSeconds = INITIALIZE_TIMEOUT_SECONDS);

    std::shared_ptr<IDovinaActor> dovinaActor;
    engine::Ref<engine::Object> characterInstance;

    bool IsActive() const override;
    void SetActive(bool active) override;
    float GetHeightValue() const override { return dovinaActor ? dovinaActor->HeightScalar() : 1.0f; }
    float GetFeetHeight() const override { return dovinaActor ? dovinaActor->FootHeight() : 0.0f; }
    // Destroys the avatar object, then the actor.
    void Destroy() override;
};

} // namespace qv
