#include "host/startup/CharacterCreatorService.h"

namespace qv {

namespace {
IContentManager<CCItem>* gDatabase = nullptr;
}

IContentManager<CCItem>* CharacterCreatorService::ContentDatabase() { return gDatabase; }

void CharacterCreatorService::ProvideCreatorItemService(IContentManager<CCItem>* database) { gDatabase = database; }

} // namespace qv
