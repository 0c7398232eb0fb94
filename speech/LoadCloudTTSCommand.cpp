/*
 * Lists the voices of a cloud speech provider and reports a content record for each one that can
 * be built. The constructor takes the id and provider from the root meta; LoadContent starts Run,
 * a routine that steps the listing once per frame and then builds the voices in one go. A voice
 * that fails is skipped and the rest still load.
 */
#include "speech/LoadCloudTTSCommand.h"

#include "content/VoiceContent.h"
#include "engine/Log.h"
#include "speech/ServiceVoiceMeta.h"

namespace qv {
namespace {

// Empty when the meta is no object, the key is absent or its value is no string.
std::string MetaText(const engine::Json& meta, const char* key) {
    const auto it = meta.is_object() ? meta.find(key) : meta.end();
    return it != meta.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

// The base class is constructed first, so the id is read before voiceMeta is moved away. The
// provider reads rootMeta, which therefore has to be declared ahead of it.
LoadCloudTTSCommand::LoadCloudTTSCommand(LoadPriority priority, FileHandlePtr file, engine::Json voiceMeta,
                                         ContentLocation location)
    : ContentLoadCommand(MetaText(voiceMeta, "id"), 0, priority), rootFile(std::move(file)), rootMeta(std::move(voiceMeta)),
      contentLocation(location), provider(GetProviderFromMeta(rootMeta)) {}

CloudTTSProvider LoadCloudTTSCommand::GetProviderFromMeta(const engine::Json& meta) {
    return MetaText(meta, "provider") == "Merla" ? CloudTTSProvider::Merla : CloudTTSProvider::None;
}

const char* LoadCloudTTSCommand::ProviderName(CloudTTSProvider provider) {
    return provider == CloudTTSProvider::Merla ? "Merla" : "None";
}

engine::Routine LoadCloudTTSCommand::LoadContent() { return Run(this); }

// The routine holds only a raw pointer, so the command has to outlive it.
engine::Routine LoadCloudTTSCommand::Run(LoadCloudTTSCommand* self) {
    self->IsActive = true;
    std::vector<VoiceInfo> voices;
    // The callback writes into a local of this routine, so the listing must not be stepped after
    // the routine is gone.
    auto listing = CloudTTS::ListVoices(self->provider, [&voices](std::vector<VoiceInfo> list) { voices = std::move(list); });
    if (!listing) co_return;
    while (listing->Step()) co_await engine::NextFrame{};

    for (const VoiceInfo& info : voices) {
        engine::Log::Info("Language: " + ServiceVoiceMeta::LanguagePrefix(info.language()));
        const std::string name = (info.niceName().empty() ? info.voiceId() : info.niceName()) + "(" +
                                 ProviderName(self->provider) + ")";
        auto voice = CloudTTS::Create(self->provider, ServiceVoiceMeta::Build(info, name, self->rootMeta), self->rootFile);
        if (voice == nullptr) continue;
        std::shared_ptr<VoiceContent> record;
        try {
            record = std::make_shared<VoiceContent>(voice, self->contentLocation);
        } catch (const ContentRecordError& e) {
            engine::Log::Warning(std::string("LoadCloudTTSCommand: ") + e.what());
            continue;
        }
        self->Report(info.voiceId(), std::move(record), ContentLoadType::Voice);
    }
}

} // namespace qv
