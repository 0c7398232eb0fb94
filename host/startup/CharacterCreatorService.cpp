#include "host/startup/CharacterCreatorService.h"

namespace qv {

namespace {
IContentManager<CCItem>* gDatabase = nullptr;
ICreatorService* gCreatorObjectService = nullptr;
}

IContentManager<CCItem>* CharacterCreatorService::ContentDatabase() { return gDatabase; }

void CharacterCreatorService::ProvideCreatorItemService(IContentManager<CCItem>* database) { gDatabase = database; }

ICreatorService* CharacterCreatorService::CreatorObjectService() { return gCreatorObjectService; }

void CharacterCreatorService::ProvideCreatorObjectService(ICreatorService* service) { gCreatorObjectService = service; }

} // namespace qv
