#pragma once
// Turns the ".voicemeta" file of the device's speech service ("native") into one voice record per
// voice the service offers, each reported under its own id.
#include "content/ContentBase.h"
#include "content/ContentLoadCommand.h"
#include "engine/Json.h"
#include "speech/NativeTTSWrapper.h"

#include <functional>
#include <memory>

namespace qv {

class LoadNativeTTSCommand : public ContentLoadCommand<ContentBase> {
public:
    using WrapperFactory = std::function<std::shared_ptr<NativeTTSWrapper>()>;

    // How long start-up waits for the device's service to report ready (real time); after that
    // there are no device voices.
    inline static double InitializeTimeoutSeconds = 10.0;

    LoadNativeTTSCommand(LoadPriority priority, FileHandlePtr file, engine::Json voiceMeta, ContentLocation location);

    engine::Routine LoadContent() override;

    // The platform's device speech wrapper, installed by the program; without one there are no
    // device voices.
    static void SetWrapperFactory(WrapperFactory factory);
    static bool HasWrapperFactory();

    FileHandlePtr rootFile;
    engine::Json rootMeta;
    ContentLocation contentLocation;

private:
    static engine::Routine Run(LoadNativeTTSCommand* self);
};

} // namespace qv
