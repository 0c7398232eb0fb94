/*
 * Builds a load request for one file and wraps it in a database update, which the caller receives.
 * The handler factory and the path are set on the request before the update takes it.
 */
#include "content/ContentInstallUpdate.h"

#include "content/ContentLoaderFactory.h"
#include "content/ContentManager.h"
#include "host/files/NormalFileHandle.h"

namespace qv {

std::shared_ptr<DatabaseUpdateObject<ContentBase>> MakeInstallUpdate(const std::string& downloadDestination,
                                                                     bool garbageCollect) {
    auto request = std::make_shared<ContentLoadRequest<ContentBase>>(nullptr, false);
    request->SetHandlerFactory(std::make_shared<ContentLoaderFactory>());
    // The handle is made from the path text as given, with DocumentsPath as its location.
    request->PushPath(ContentLocation::DocumentsPath, std::make_shared<NormalFileHandle>(downloadDestination),
                      ContentLoadRequest<ContentBase>::kContentFileQueue);
    return std::make_shared<DatabaseUpdateObject<ContentBase>>(request, nullptr, nullptr, ContentManager::kInstallJobs,
                                                               garbageCollect);
}

} // namespace qv
