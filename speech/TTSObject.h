#pragma once
// The speech job: one line of text becomes an audio clip in the actor's voice, after the voice
// effect, and the lip-sync channels that go with it. The caller adds this component to its own
// object; every job keeps its own state (inside its routine), so jobs never share outputs, even
// on one voice. The callback is called exactly once per job; on any failure with no channels and
// no clip. A job that fails or is abandoned removes the files it made on the way. For a voice that
// writes its samples as it speaks, the voice effect begins on them during synthesis (see
// ISoXPipeline::BeginWhileInputGrows) and only finishes after it.
#include "engine/AudioClip.h"
#include "engine/Component.h"
#include "engine/Routine.h"
#include "speech/ISoXPipeline.h"
#include "speech/TTSVoiceBase.h"
#include "content/VoiceEffect.h"

#include <functional>
#include <memory>
#include <string>

namespace qv {

class InstructionTrack;

enum class JobStatus { Processing = 0, Success = 1, Failure = 2 };

class TTSObject : public engine::Component {
public:
    // The caller's track (passed through, may be null), the lip-sync channels, the clip, the text.
    using ResultCallback = std::function<void(InstructionTrack* mainTrack, AnimationChannelListPtr channels,
                                              engine::AudioClipPtr clip, const std::string& text)>;
    using ClipCallback = std::function<void(engine::AudioClipPtr clip)>;
    using PipelineFactory = std::function<std::unique_ptr<ISoXPipeline>()>;

    // Starts a job on this component and returns at once. cacheDir may be empty.
    void TriggerSpeakRequest(std::shared_ptr<TTSVoiceBase> voice, std::shared_ptr<const VoiceEffect> voiceEffect,
                             std::string text, ResultCallback callback, InstructionTrack* mainTrack,
                             std::string cacheDir);
    // The job's routine, not started: the caller starts it on this component.
    engine::Routine RequestLipAndAudioResponse(std::shared_ptr<TTSVoiceBase> voice,
                                               std::shared_ptr<const VoiceEffect> voiceEffect, std::string text,
                                               InstructionTrack* mainTrack, std::string cacheDir,
                                               ResultCallback callback);
    // Loads the WAV file at `file` as a buffered clip, in a later frame; null to OnDone on failure.
    engine::Routine ReadAudioClip(std::string file, ClipCallback OnDone);

    // The effect pipeline each job makes; the native one unless replaced.
    void SetPipelineFactory(PipelineFactory factory) { pipelineFactory_ = std::move(factory); }
    // How long (real time) a job waits for its pipeline's report before it fails.
    static constexpr double DefaultEffectTimeoutSeconds = 120.0;
    void SetEffectTimeout(double seconds) { effectTimeoutSeconds_ = seconds; }

private:
    PipelineFactory pipelineFactory_;
    double effectTimeoutSeconds_ = DefaultEffectTimeoutSeconds;
};

} // namespace qv
