#include "content/DovinaCCInstance.h"

#include "engine/Object.h"
#include "engine/Scene.h"

namespace qv {

DovinaCCInstance::DovinaCCInstance(std::shared_ptr<IDovinaActor> actor, ResourceType type)
    : ContentInstance(type), dovinaActor(std::move(actor)) {
    if (!dovinaActor) return;
    Instance = dovinaActor->AvatarObject();
    characterInstance = dovinaActor->HostObject();
}

bool DovinaCCInstance::IsActive() const {
    engine::Object* object = characterInstance.Get();
    return object && object->ActiveSelf();
}

void DovinaCCInstance::SetActive(bool active) {
    if (engine::Object* object = characterInstance.Get()) object->SetActive(active);
}

void DovinaCCInstance::Destroy() {
    engine::Object* avatar = dovinaActor ? dovinaActor->AvatarObject() : Instance.Get();
    if (avatar && !avatar->IsDestroyed()) avatar->GetScene().Destroy(avatar);
    Instance = nullptr;
    if (dovinaActor) dovinaActor->Destroy();
}

} // namespace qv
