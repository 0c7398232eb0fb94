/*
 * Waits over several frames for the device's speech wrapper to become ready, then reports one
 * voice record for each listed voice that a record can be built from. The wrapper comes from a
 * process-wide factory, so the factory has to be installed before the command runs. A missing
 * factory, a null wrapper or a timeout ends the routine with nothing reported.
 */
#include "speech/LoadNativeTTSCommand.h"

#include "content/VoiceContent.h"
#include "engine/Log.h"
#include "speech/NativeTTS.h"
#include "speech/ServiceVoiceMeta.h"

#include <chrono>

namespace qv {
namespace {

LoadNativeTTSCommand::WrapperFactory& Factory() {
    static LoadNativeTTSCommand::WrapperFactory factory;
    return factory;
}

// A meta that is no object, or whose "id" is missing or not a string, gives an empty id.
std::string MetaId(const engine::Json& meta) {
    const auto it = meta.is_object() ? meta.find("id") : meta.end();
    return it != meta.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

// The base is initialised before the members, so MetaId reads voiceMeta before it is moved into
// rootMeta.
LoadNativeTTSCommand::LoadNativeTTSCommand(LoadPriority priority, FileHandlePtr file, engine::Json voiceMeta,
                                           ContentLocation location)
    : ContentLoadCommand(MetaId(voiceMeta), 0, priority), rootFile(std::move(file)), rootMeta(std::move(voiceMeta)),
      contentLocation(location) {}

void LoadNativeTTSCommand::SetWrapperFactory(WrapperFactory factory) { Factory() = std::move(factory); }

bool LoadNativeTTSCommand::HasWrapperFactory() { return static_cast<bool>(Factory()); }

engine::Routine LoadNativeTTSCommand::LoadContent() { return Run(this); }

engine::Routine LoadNativeTTSCommand::Run(LoadNativeTTSCommand* self) {
    self->IsActive = true;
    if (!Factory()) {
        engine::Log::Warning("LoadNativeTTSCommand: no device speech wrapper is installed; no device voices");
        co_return;
    }
    std::shared_ptr<NativeTTSWrapper> wrapper = Factory()();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(InitializeTimeoutSeconds);
    // A null wrapper skips the wait and leaves at the check below.
    while (wrapper != nullptr && !wrapper->IsInitialized()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            engine::Log::Warning("LoadNativeTTSCommand: the device's speech service did not start; no device voices");
            co_return;
        }
        co_await engine::NextFrame{};
    }
    if (wrapper == nullptr) co_return;

    for (const VoiceInfo& info : wrapper->ListVoices()) {
        engine::Json meta = ServiceVoiceMeta::Build(info, info.voiceId(), self->rootMeta);
        auto voice = std::make_shared<NativeTTS>(std::move(meta), self->rootFile, wrapper);
        std::shared_ptr<VoiceContent> record;
        try {
            record = std::make_shared<VoiceContent>(voice, self->contentLocation);
        } catch (const ContentRecordError& e) {
            engine::Log::Warning(std::string("LoadNativeTTSCommand: ") + e.what());
            // One voice with a bad record is skipped; the voices after it are still reported.
            continue;
        }
        self->Report(info.voiceId(), std::move(record), ContentLoadType::Voice);
    }
}

} // namespace qv
