/*
 * Speaks a voice's sample sentence through a speech job on a temporary scene object. PrepareVoice
 * stores the parent item and the callback and starts the job; TTSCallback receives the sound,
 * keeps it as voiceInstance, removes the object and answers the caller.
 */
#include "characters/items/VoiceTTSSampling.h"

#include "characters/items/VoiceItem.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "host/events/IApplicationEvent.h"
#include "host/startup/ApplicationEventServiceProvider.h"
#include "speech/TTSObject.h"

namespace qv {

// The job's callback holds a plain pointer to this sampler, so the object carrying the job is
// destroyed along with it.
VoiceTTSSampling::~VoiceTTSSampling() {
    if (engine::Object* holder = temporaryVoiceObject.Get()) holder->GetScene().DestroyImmediate(holder);
}

void VoiceTTSSampling::PrepareVoice(VoiceItem* parent, std::shared_ptr<const VoiceEffect> effect,
                                    std::function<void(CCItem*)> callback) {
    if (IApplicationEvent* events = ApplicationEventServiceProvider::ApplicationEventService()) {
        events->AudioSessionChanged("playback");
    }
    parentItem = parent;
    onComplete = std::move(callback);
    auto voice = voiceContent ? std::dynamic_pointer_cast<TTSVoiceBase>(voiceContent->Voice()) : nullptr;
    engine::Scene* scene = engine::Scene::Current();
    if (!voice || !scene) {
        engine::Log::Error("Unable to sample the voice " + (voiceContent ? voiceContent->ID : std::string()));
        // On failure the caller gets null before PrepareVoice returns, and an earlier
        // voiceInstance stays in place.
        if (auto done = std::move(onComplete)) done(nullptr);
        return;
    }
    engine::Object* holder = scene->CreateObject("Temporary Voice Object");
    temporaryVoiceObject = holder;
    auto* job = holder->AddComponent<TTSObject>();
    job->TriggerSpeakRequest(voice, std::move(effect), voice->GetSampleText(),
                             [this](InstructionTrack* track, AnimationChannelListPtr channels, engine::AudioClipPtr clip,
                                    const std::string& text) { TTSCallback(track, std::move(channels), std::move(clip), text); },
                             nullptr, std::string());
}

void VoiceTTSSampling::TTSCallback(InstructionTrack*, AnimationChannelListPtr animationChannels, engine::AudioClipPtr audioClip,
                                   const std::string&) {
    // Set before the callback runs, so the callback can already fetch the sample with
    // GetVoiceInstance.
    voiceInstance = std::make_shared<VoiceInstance>(audioClip, std::move(animationChannels));
    if (engine::Object* holder = temporaryVoiceObject.Get()) holder->GetScene().Destroy(holder);
    temporaryVoiceObject = nullptr;
    // Moved into a local first: the callback may call PrepareVoice again, which assigns onComplete
    // while the old function is still running.
    if (auto done = std::move(onComplete)) {
        done(parentItem);
    } else {
        // Nobody waits for it: the clip goes at once.
        voiceInstance->audio.reset();
    }
}

} // namespace qv
