/*
 * Keeps one process-wide pointer to the creator item database, null until provided and not owned
 * here.
 */
#include "host/CharacterCreatorService.h"

namespace qv {

namespace {
ContentLoaderBase* gDatabase = nullptr;
}

ContentLoaderBase* CharacterCreatorService::ContentDatabase() { return gDatabase; }

void CharacterCreatorService::ProvideCreatorItemService(ContentLoaderBase* database) { gDatabase = database; }

} // namespace qv
