/*
 * Supplies the load commands for the ContentBase catalogue, where a load request calls it for
 * files whose names parse as content.
 */
#include "content/ContentLoaderFactory.h"

#include "content/LoadContentCommand.h"

namespace qv {

ContentLoadCommandPtr<ContentBase> ContentLoaderFactory::ConstructHandler(std::shared_ptr<ILoadHandler> loadHandler,
                                                                          std::shared_ptr<ICopyContentFile> copyHandler,
                                                                          std::shared_ptr<ContentFile> file,
                                                                          LoadPriority priority, bool editorMode) {
    // The by-value pointers are moved on, handing this call's shares to the command's
    // construction.
    return std::make_shared<LoadContentCommand>(std::move(loadHandler), std::move(copyHandler), std::move(file),
                                                priority, editorMode);
}

} // namespace qv
