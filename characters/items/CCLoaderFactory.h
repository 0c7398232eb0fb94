#pragma once
// Makes the creator load command of every file the creator catalogue lists.
#include "characters/items/CCItem.h"
#include "content/ContentLoadRequest.h"

namespace qv {

class CCLoaderFactory : public ILoadHandlerFactory<CCItem> {
public:
    ContentLoadCommandPtr<CCItem> ConstructHandler(std::shared_ptr<ILoadHandler> loadHandler,
                                                   std::shared_ptr<ICopyContentFile> copyHandler,
                                                   std::shared_ptr<ContentFile> file, LoadPriority priority,
                                                   bool editorMode) override;
};

} // namespace qv
