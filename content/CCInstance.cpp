/*
 * Ties a baked character to its engine object, so that one instance can switch the object on and
 * off and destroy both. Of wraps the character in a handle that satisfies IBakedCharacter. The
 * constructor stores the object in characterInstance, which the methods test before use, and in
 * the base's Instance, which Destroy clears.
 */
#include "content/CCInstance.h"

#include "characters/baked/BakedCharacterObject.h"
#include "engine/Object.h"
#include "engine/Scene.h"

namespace qv {
namespace {

class BakedCharacterHandle final : public IBakedCharacter {
public:
    explicit BakedCharacterHandle(std::shared_ptr<BakedCharacterObject> character) : character_(std::move(character)) {}
    void DestroyCharacter() override {
        // Of wraps even a null character, so the null test in CCInstance::Destroy passes and a
        // missing character has to be caught here.
        if (character_) character_->DestroyCharacter();
    }

private:
    std::shared_ptr<BakedCharacterObject> character_;
};

} // namespace

std::unique_ptr<CCInstance> CCInstance::Of(std::shared_ptr<BakedCharacterObject> character, engine::Object* object,
                                           ResourceType type) {
    return std::make_unique<CCInstance>(std::make_shared<BakedCharacterHandle>(std::move(character)), object, type);
}

CCInstance::CCInstance(std::shared_ptr<IBakedCharacter> character, engine::Object* object, ResourceType type)
    : ContentInstance(type), bakedCharacter(std::move(character)), characterInstance(object) {
    Instance = object;
}

bool CCInstance::IsActive() const {
    engine::Object* object = characterInstance.Get();
    return object && object->ActiveSelf();
}

void CCInstance::SetActive(bool active) {
    if (engine::Object* object = characterInstance.Get()) object->SetActive(active);
}

void CCInstance::Destroy() {
    if (engine::Object* object = characterInstance.Get()) object->GetScene().Destroy(object);
    Instance = nullptr;
    if (bakedCharacter) bakedCharacter->DestroyCharacter();
}

} // namespace qv
