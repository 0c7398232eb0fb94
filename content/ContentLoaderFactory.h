#pragma once
// Makes the metadata load command of a content catalogue's content file.
#include "content/ContentLoadRequest.h"

namespace qv {

class ContentLoaderFactory : public ILoadHandlerFactory<ContentBase> {
public:
    ContentLoadCommandPtr<ContentBase> ConstructHandler(std::shared_ptr<ILoadHandler> loadHandler,
                                                        std::shared_ptr<ICopyContentFile> copyHandler,
                                                        std::shared_ptr<ContentFile> file, LoadPriority priority,
                                                        bool editorMode) override;
};

} // namespace qv
