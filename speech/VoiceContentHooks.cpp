/*
 * Chooses a load command for a voice from the "engine" text in its metadata, and sorts voices into
 * engine kinds. Both functions are registered with VoiceLoadCommands, so its callers need to know
 * neither the command types nor TTSVoiceBase.
 */
#include "speech/VoiceContentHooks.h"

#include "content/VoiceLoadCommands.h"
#include "speech/LoadCloudTTSCommand.h"
#include "speech/LoadNativeTTSCommand.h"
#include "speech/LoadVoiceCommand.h"
#include "speech/TTSVoiceBase.h"

#include <string>

namespace qv {
namespace {

// Strings come back as they are and unsigned numbers as decimal text, so an id of 42 reads as
// "42"; a missing key, a negative number or another type gives the empty string.
std::string TextOf(const engine::Json& meta, const char* key) {
    const auto it = meta.find(key);
    if (it == meta.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_unsigned()) return std::to_string(it->get<std::uint64_t>());
    return {};
}

ContentLoadCommandPtr<ContentBase> MakeCommand(FileHandlePtr file, const engine::Json& meta, ContentLocation location,
                                               std::shared_ptr<ICopyContentFile> copyHandler) {
    const std::string engineName = TextOf(meta, "engine");
    if (engineName == "native") return std::make_shared<LoadNativeTTSCommand>(LoadPriority::Normal, file, meta, location);
    if (engineName == "cloud") return std::make_shared<LoadCloudTTSCommand>(LoadPriority::Normal, file, meta, location);
    // Other engine names, and a missing one, are loaded through a ContentFile; only this path uses
    // copyHandler.
    auto content = std::make_shared<ContentFile>(file, TextOf(meta, "id"), TextOf(meta, "checksum"));
    content->SetContentLocation(location);
    return std::make_shared<LoadVoiceCommand>(nullptr, std::move(copyHandler), std::move(content), meta,
                                              LoadPriority::Normal);
}

VoiceLoadCommands::Engine EngineOf(const IContentVoice& voice) {
    // A voice that is no TTSVoiceBase has no engine type to ask for, so it counts as Other.
    const auto* base = dynamic_cast<const TTSVoiceBase*>(&voice);
    if (!base) return VoiceLoadCommands::Engine::Other;
    switch (base->EngineType()) {
    case TTSEngineType::Sample: return VoiceLoadCommands::Engine::Sample;
    case TTSEngineType::NativeTTS: return VoiceLoadCommands::Engine::DeviceService;
    case TTSEngineType::CloudTTS: return VoiceLoadCommands::Engine::CloudService;
    default: return VoiceLoadCommands::Engine::Other;
    }
}

} // namespace

void InstallVoiceContentHooks() { VoiceLoadCommands::Install(&MakeCommand, &EngineOf); }

} // namespace qv
