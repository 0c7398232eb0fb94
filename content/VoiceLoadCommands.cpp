/*
 * Routes voice loading through two process-wide functions that are set from outside. Install has
 * to run before the first load, because Make logs an error and returns null until then, while
 * EngineOf quietly answers Other.
 */
#include "content/VoiceLoadCommands.h"

#include "engine/Log.h"

namespace qv {
namespace {
VoiceLoadCommands::CommandMaker gMaker;
VoiceLoadCommands::EngineProbe gProbe;
} // namespace

// A second call replaces both functions, and an empty one takes its predecessor away.
void VoiceLoadCommands::Install(CommandMaker maker, EngineProbe probe) {
    gMaker = std::move(maker);
    gProbe = std::move(probe);
}

// Looks at the maker alone; a missing probe does not count.
bool VoiceLoadCommands::Installed() { return static_cast<bool>(gMaker); }

ContentLoadCommandPtr<ContentBase> VoiceLoadCommands::Make(FileHandlePtr file, const engine::Json& meta,
                                                           ContentLocation location,
                                                           std::shared_ptr<ICopyContentFile> copyHandler) {
    if (!gMaker) {
        engine::Log::Error("No voice load commands are installed; " + (file ? file->FullName() : std::string()) +
                           " is not loaded");
        return nullptr;
    }
    return gMaker(std::move(file), meta, location, std::move(copyHandler));
}

VoiceLoadCommands::Engine VoiceLoadCommands::EngineOf(const IContentVoice& voice) {
    return gProbe ? gProbe(voice) : Engine::Other;
}

} // namespace qv
