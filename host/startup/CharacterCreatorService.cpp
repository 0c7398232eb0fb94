/*
 * Keeps two unowned pointers, null until provided, and a function that is asked for the stage on
 * each request.
 */
#include "host/startup/CharacterCreatorService.h"

namespace qv {

namespace {
IContentManager<CCItem>* gDatabase = nullptr;
ICreatorService* gCreatorObjectService = nullptr;
// A function-local static is built at first use, so a source can be provided even while other
// files' statics are still being initialised.
std::function<ICreatorStage*()>& StageSource() {
    static std::function<ICreatorStage*()> source;
    return source;
}
}

IContentManager<CCItem>* CharacterCreatorService::ContentDatabase() { return gDatabase; }

void CharacterCreatorService::ProvideCreatorItemService(IContentManager<CCItem>* database) { gDatabase = database; }

ICreatorService* CharacterCreatorService::CreatorObjectService() { return gCreatorObjectService; }

void CharacterCreatorService::ProvideCreatorObjectService(ICreatorService* service) { gCreatorObjectService = service; }

// Calling an empty std::function would throw, hence the null answer without a source.
ICreatorStage* CharacterCreatorService::CreatorStage() { return StageSource() ? StageSource()() : nullptr; }

void CharacterCreatorService::ProvideCreatorStage(std::function<ICreatorStage*()> source) { StageSource() = std::move(source); }

} // namespace qv
