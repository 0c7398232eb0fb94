#pragma once
// An actor's live content instance as the stage sees it. The instance stays owned by the content
// catalogue; whoever placed the actor releases it there, and this view must not outlive that.
#include "staging/IActorInstance.h"

namespace qv {

class ContentInstance;

class ContentActorInstance : public IActorInstance {
public:
    explicit ContentActorInstance(ContentInstance* instance) : instance(instance) {}

    bool IsActive() const override;
    void SetActive(bool active) override;
    float GetHeightValue() const override;
    float GetFeetHeight() const override;
    ContentInstance* Instance() const { return instance; }
    // After the release: the view answers as an absent, standard-height actor.
    void Forget() { instance = nullptr; }

private:
    ContentInstance* instance;
};

} // namespace qv
