#pragma once
// A live avatar-platform character: the platform actor's host and avatar objects.
#include "content/ContentInstance.h"
#include "content/IDovinaActor.h"
#include "engine/Ref.h"

#include <memory>

namespace qv {

class DovinaCCInstance : public ContentInstance {
public:
    DovinaCCInstance(std::shared_ptr<IDovinaActor> actor, ResourceType type);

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
