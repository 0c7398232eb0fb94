/*
 * Keeps one process-wide pointer to the content database, null until provided; the caller keeps
 * ownership.
 */
#include "host/startup/ContentServiceProvider.h"

namespace qv {

namespace {
IContentManager<ContentBase>* gDatabase = nullptr;
}

IContentManager<ContentBase>* ContentServiceProvider::ContentDatabase() { return gDatabase; }

void ContentServiceProvider::ProvideContentService(IContentManager<ContentBase>* database) { gDatabase = database; }

} // namespace qv
