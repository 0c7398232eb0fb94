#pragma once
// Holds the content database once the resource-and-view routine has published it.
#include "host/ContentLoaderBase.h"

namespace qv {

class ContentServiceProvider {
public:
    static ContentLoaderBase* ContentDatabase();
    static void ProvideContentService(ContentLoaderBase* database);
};

} // namespace qv
