#pragma once
// A live baked character of the application's own kind.
#include "content/ContentInstance.h"
#include "content/IBakedCharacter.h"
#include "engine/Ref.h"

#include <memory>

namespace qv {

class BakedCharacterObject;

class CCInstance : public ContentInstance {
public:
    CCInstance(std::shared_ptr<IBakedCharacter> character, engine::Object* object, ResourceType type);
    // The instance of a baked character of the characters subsystem.
    static std::unique_ptr<CCInstance> Of(std::shared_ptr<BakedCharacterObject> character, engine::Object* object,
                                          ResourceType type);

    std::shared_ptr<IBakedCharacter> bakedCharacter;
    engine::Ref<engine::Object> characterInstance;

    bool IsActive() const override;
    void SetActive(bool active) override;
    // Destroys the object, then the baked character.
    void Destroy() override;
};

} // namespace qv
