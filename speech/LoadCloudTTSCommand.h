#pragma once
// Turns the ".voicemeta" file of a cloud speech service ("cloud") into one voice record per voice
// the service lists, each reported under its own id.
#include "content/ContentBase.h"
#include "content/ContentLoadCommand.h"
#include "engine/Json.h"
#include "speech/CloudTTS.h"

namespace qv {

class LoadCloudTTSCommand : public ContentLoadCommand<ContentBase> {
public:
    LoadCloudTTSCommand(LoadPriority priority, FileHandlePtr file, engine::Json voiceMeta, ContentLocation location);

    engine::Routine LoadContent() override;

    // Merla exactly when the meta's "provider" is "Merla".
    static CloudTTSProvider GetProviderFromMeta(const engine::Json& meta);
    static const char* ProviderName(CloudTTSProvider provider);

    FileHandlePtr rootFile;
    engine::Json rootMeta;
    ContentLocation contentLocation;
    CloudTTSProvider provider;

private:
    static engine::Routine Run(LoadCloudTTSCommand* self);
};

} // namespace qv
