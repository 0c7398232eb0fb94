#include "content/CCInstance.h"

#include "engine/Object.h"
#include "engine/Scene.h"

namespace qv {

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
