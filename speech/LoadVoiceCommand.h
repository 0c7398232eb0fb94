#pragma once
// Turns one ".voicemeta" file of the embedded engine ("calyra") or of a recorded sample voice
// ("sample") into a voice record.
#include "content/ContentBase.h"
#include "content/ContentLoadCommand.h"
#include "engine/Json.h"

namespace qv {

class LoadVoiceCommand : public ContentLoadCommand<ContentBase> {
public:
    LoadVoiceCommand(std::shared_ptr<ILoadHandler> loadHandler, std::shared_ptr<ICopyContentFile> copyHandler,
                     std::shared_ptr<ContentFile> file, engine::Json voiceMeta, LoadPriority priority);

    // One step. A voice that cannot be made or initialised: a downloaded voice's own folder is
    // deleted and nothing reported; a built-in one is reported as an invalid record.
    engine::Routine LoadContent() override;

    engine::Json voiceMeta;

private:
    static engine::Routine Run(LoadVoiceCommand* self);
};

} // namespace qv
