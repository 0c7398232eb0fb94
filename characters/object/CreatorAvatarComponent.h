#pragma once
// The skeleton part: a copy of the skeleton item's tree, which every other part hangs below.
#include "characters/object/CreatorBaseComponent.h"

namespace qv {

class CreatorAvatarComponent : public CreatorBaseComponent {
public:
    CreatorAvatarComponent(std::string id, CharacterObject* character, CharacterParts part, CCItem* item,
                           const AssignItemCallback& assignItem);

    void Update() override { IsUpdated = true; }
    void Destroy() override { RunDeleteActions(); }
    void Unload() override;

    engine::Object* LocalInstance() const { return localInstance_.Get(); }

private:
    engine::Ref<engine::Object> localInstance_;
};

} // namespace qv
