/*
 * Keeps one plain pointer for the whole program, null until provided and not owned.
 */
#include "host/startup/ManuscriptService.h"

namespace qv {

namespace {
ManuscriptManager* gManager = nullptr;
}

ManuscriptManager* ManuscriptService::GetManuscriptService() { return gManager; }

void ManuscriptService::ProvideManuscriptService(ManuscriptManager* manager) { gManager = manager; }

} // namespace qv
