#pragma once
// The database update that installs one downloaded file: a load request without the packed-asset
// index, the file listed from the application's storage, small batches.
#include "content/ContentBase.h"
#include "content/DatabaseUpdateObject.h"

#include <memory>
#include <string>

namespace qv {

std::shared_ptr<DatabaseUpdateObject<ContentBase>> MakeInstallUpdate(const std::string& downloadDestination,
                                                                     bool garbageCollect);

} // namespace qv
