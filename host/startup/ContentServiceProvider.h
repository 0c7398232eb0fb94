#pragma once
// Holds the content database once the resource-and-view routine has published it.
#include "host/startup/IContentManager.h"

namespace qv {

class ContentServiceProvider {
public:
    static IContentManager<ContentBase>* ContentDatabase();
    static void ProvideContentService(IContentManager<ContentBase>* database);
};

} // namespace qv
