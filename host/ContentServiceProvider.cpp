/*
 * Keeps one process-wide pointer to the content database, null until published and not owned here.
 */
#include "host/ContentServiceProvider.h"

namespace qv {

namespace {
ContentLoaderBase* gDatabase = nullptr;
}

ContentLoaderBase* ContentServiceProvider::ContentDatabase() { return gDatabase; }

void ContentServiceProvider::ProvideContentService(ContentLoaderBase* database) { gDatabase = database; }

} // namespace qv
