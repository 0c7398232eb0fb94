/*
 * Wraps the handlers, file, priority and editor flag of a request in a new LoadCCContentCommand,
 * returned through the general CCItem command type. The factory keeps no state, so calls do not
 * affect one another.
 */
#include "characters/items/CCLoaderFactory.h"

#include "characters/items/LoadCCContentCommand.h"

namespace qv {

ContentLoadCommandPtr<CCItem> CCLoaderFactory::ConstructHandler(std::shared_ptr<ILoadHandler> loadHandler,
                                                                std::shared_ptr<ICopyContentFile> copyHandler,
                                                                std::shared_ptr<ContentFile> file, LoadPriority priority,
                                                                bool editorMode) {
    return std::make_shared<LoadCCContentCommand>(std::move(loadHandler), std::move(copyHandler), std::move(file),
                                                  priority, editorMode);
}

} // namespace qv
