#pragma once
// What the catalogue needs of the speech subsystem, which builds on content and installs it at
// start-up: the load command of a voice meta file and the kind of engine behind a voice.
#include "content/ContentBase.h"
#include "content/ContentLoadCommand.h"
#include "content/IContentVoice.h"
#include "engine/Json.h"

#include <functional>
#include <memory>

namespace qv {

class VoiceLoadCommands {
public:
    enum class Engine { Other, Sample, DeviceService, CloudService };

    // The command for a parsed meta ("native", "cloud" or a voice of its own by "engine").
    using CommandMaker = std::function<ContentLoadCommandPtr<ContentBase>(
        FileHandlePtr file, const engine::Json& meta, ContentLocation location, std::shared_ptr<ICopyContentFile> copyHandler)>;
    using EngineProbe = std::function<Engine(const IContentVoice& voice)>;

    static void Install(CommandMaker maker, EngineProbe probe);
    static bool Installed();
    // Null without an installed maker (logged).
    static ContentLoadCommandPtr<ContentBase> Make(FileHandlePtr file, const engine::Json& meta, ContentLocation location,
                                                   std::shared_ptr<ICopyContentFile> copyHandler);
    // Other without an installed probe.
    static Engine EngineOf(const IContentVoice& voice);
};

} // namespace qv
