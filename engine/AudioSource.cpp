/*
 * Controls one sound source from the game side while the mixer plays it. Transport changes, seeks
 * and clip swaps go through Command into a mutex-guarded mailbox on a shared node, each under a
 * new generation number, while volume, pitch and similar settings are plain atomics on that node.
 * Until the mixer acknowledges the latest generation, queries answer from the state predicted
 * here; afterwards they read what the mixer publishes. One-shots use their own mailbox slots and
 * do not affect that state.
 */
#include "engine/AudioSource.h"

#include "engine/AudioMixer.h"
#include "engine/AudioVoice.h"
#include "engine/Log.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace engine {

using audio_detail::Mailbox;
using audio_detail::OneShotRequest;
using audio_detail::SourceNode;
using audio_detail::Transport;

namespace {

// NaN has to be caught first, because std::clamp would pass it through; it becomes the lower
// bound.
float Clamped(float value, float lo, float hi) { return std::isnan(value) ? lo : std::clamp(value, lo, hi); }

} // namespace

AudioSource::AudioSource() : node_(new SourceNode()) { audio_detail::RegisterNode(node_); }

AudioSource::~AudioSource() { Release(); }

// node_ is already null when ReleaseNode runs, so later setters and commands skip the node. The
// destructor comes here again after OnDestroy and then passes null.
void AudioSource::Release() {
    audio_detail::ReleaseNode(std::exchange(node_, nullptr));
}

// Runs change on the mailbox as one new command, and drops there what the mixer handed back.
template <class F>
void AudioSource::Command(F&& change) {
    if (!node_) return;
    std::lock_guard lock(node_->mailboxMutex);
    Mailbox& box = node_->mailbox;
    // While clipChanged is set, the clip and buffer are still on their way to the mixer, and
    // clearing them would lose the swap. Otherwise they are leftovers, and their references are
    // dropped here on the calling thread.
    if (!box.clipChanged) {
        box.clip.reset();
        box.streamBuffer = {};
    }
    change(box);
    // Numbered under the same lock as the change, so the mixer can't take one without the other.
    // Commands not yet taken merge in the mailbox: SetClip followed by Play leaves both the new
    // clip and the restart pending.
    box.generation = ++generation_;
}

bool AudioSource::Acknowledged() const {
    // The acquire load keeps the relaxed reads of transport and position that follow from moving
    // ahead of it.
    return node_ && node_->ackGeneration.load(std::memory_order_acquire) == generation_;
}

Transport AudioSource::CurrentTransport() const {
    return Acknowledged() ? node_->transportOut.load(std::memory_order_relaxed) : transport_;
}

double AudioSource::CurrentFrames() const {
    return Acknowledged() ? node_->positionOut.load(std::memory_order_relaxed) : frames_;
}

void AudioSource::SetClip(AudioClipPtr clip) {
    if (clip == clip_) return;
    clip_ = std::move(clip);
    // Allocated before Command takes the lock, which keeps the critical section short. A stereo
    // clip needs (1024 + 1) x 2 = 2050 floats.
    std::vector<float> streamBuffer;
    if (clip_ && clip_->IsStreamed() && clip_->Channels() > 0) {
        streamBuffer.assign(static_cast<std::size_t>(AudioMixer::STREAM_CHUNK_FRAMES + 1) *
                                static_cast<std::size_t>(clip_->Channels()),
                            0.0f);
    }
    Command([&](Mailbox& box) {
        box.clipChanged = true;
        box.clip = clip_;
        box.streamBuffer = std::move(streamBuffer);
        box.transport = Transport::Stopped;
        box.transportSet = true;
        // Cancels a Play still waiting in the mailbox, which would otherwise start the new clip.
        box.restart = false;
        box.seekPending = true;
        box.seekFrames = 0.0;
    });
    transport_ = Transport::Stopped;
    frames_ = 0.0;
    startSet_ = false;
}

void AudioSource::SetVolume(float volume) {
    volume_ = Clamped(volume, 0.0f, 1.0f);
    // Bypasses the mailbox, so the latest value wins and no acknowledgement is needed. Such
    // settings have no fixed order relative to commands.
    if (node_) node_->volume.store(volume_, std::memory_order_relaxed);
}

void AudioSource::SetPitch(float pitch) {
    pitch_ = Clamped(pitch, 0.0f, 3.0f);
    if (node_) node_->pitch.store(pitch_, std::memory_order_relaxed);
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    if (node_) node_->loop.store(loop, std::memory_order_relaxed);
}

void AudioSource::SetPriority(int priority) {
    priority_ = std::clamp(priority, 0, 256);
    if (node_) node_->priority.store(priority_, std::memory_order_relaxed);
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    if (node_) node_->mute.store(mute, std::memory_order_relaxed);
}

void AudioSource::SetSpatialBlend(float blend) { spatialBlend_ = Clamped(blend, 0.0f, 1.0f); }

void AudioSource::Play() { PlayDelayed(0.0f); }

// Starts over even when paused or already playing; UnPause is the call that resumes. A delay of
// 0.5 s at 48000 Hz becomes 24000 output frames, while negative or non-finite delays become 0.
void AudioSource::PlayDelayed(float delaySeconds) {
    if (!IsActiveAndEnabled()) {
        Log::Warning("Can not play a disabled audio source (" + Name() + ")");
        return;
    }
    if (!clip_ || !node_) return;
    // A position set while not playing serves one Play only. SetTime(2) on a stopped 44100 Hz clip
    // stores frame 88200, the next Play starts there, and the one after that at 0.
    const double start = startSet_ ? startFrames_ : 0.0;
    const double delay = std::isfinite(delaySeconds) ? std::max(0.0f, delaySeconds) : 0.0;
    const auto delayFrames = static_cast<std::int64_t>(std::llround(delay * AudioMixer::OutputSampleRate()));
    Command([&](Mailbox& box) {
        box.transport = Transport::Playing;
        box.transportSet = true;
        box.restart = true;
        // The start position travels with the restart, so an earlier seek still waiting is
        // dropped.
        box.seekPending = false;
        box.seekFrames = start;
        box.delayFrames = delayFrames;
    });
    transport_ = Transport::Playing;
    frames_ = start;
    startSet_ = false;
}

void AudioSource::PlayOneShot(const AudioClipPtr& clip, float volumeScale) {
    if (!IsActiveAndEnabled()) {
        Log::Warning("Can not play a disabled audio source (" + Name() + ")");
        return;
    }
    if (!clip || !node_) return;
    if (clip->IsStreamed()) {
        Log::Warning("PlayOneShot does not play streamed clips (" + clip->Name() + ")");
        return;
    }
    // Locks directly instead of using Command: a one-shot must not raise the generation, as
    // transport and position don't change.
    std::lock_guard lock(node_->mailboxMutex);
    OneShotRequest* free = nullptr;
    // Runs through all slots even after finding a free one, so every returned clip is let go.
    // Pending slots still belong to the mixer.
    for (OneShotRequest& request : node_->mailbox.oneShots) {
        if (request.state == OneShotRequest::State::Pending) continue;
        if (request.state == OneShotRequest::State::Returned) {
            request.clip.reset();
            request.state = OneShotRequest::State::Empty;
        }
        if (!free) free = &request;
    }
    if (!free) {
        Log::Warning("Too many one-shots waiting on audio source " + Name());
        return;
    }
    free->clip = clip;
    free->volumeScale = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 1.0f;
    free->state = OneShotRequest::State::Pending;
}

void AudioSource::Pause() {
    if (CurrentTransport() != Transport::Playing) return;
    // Must be read before Command: the new generation makes CurrentFrames fall back to frames_,
    // which may be long out of date.
    const double at = CurrentFrames();
    // Leaves the restart and seek fields alone, so a Play or seek not yet taken keeps its
    // position.
    Command([](Mailbox& box) {
        box.transport = Transport::Paused;
        box.transportSet = true;
    });
    transport_ = Transport::Paused;
    frames_ = at;
}

void AudioSource::UnPause() {
    if (CurrentTransport() != Transport::Paused) return;
    const double at = CurrentFrames();
    Command([](Mailbox& box) {
        box.transport = Transport::Playing;
        box.transportSet = true;
    });
    transport_ = Transport::Playing;
    frames_ = at;
}

void AudioSource::Stop() {
    Command([](Mailbox& box) {
        box.transport = Transport::Stopped;
        box.transportSet = true;
        box.restart = false;
        box.seekPending = true;
        box.seekFrames = 0.0;
        box.stopOneShots = true;
        // stopOneShots covers those the mixer already took; requests still waiting are withdrawn
        // here.
        for (OneShotRequest& request : box.oneShots) {
            request.clip.reset();
            request.state = OneShotRequest::State::Empty;
        }
    });
    transport_ = Transport::Stopped;
    frames_ = 0.0;
    startSet_ = false;
}

bool AudioSource::IsPlaying() const { return CurrentTransport() == Transport::Playing; }

bool AudioSource::IsPaused() const { return CurrentTransport() == Transport::Paused; }

float AudioSource::Time() const {
    if (!clip_ || clip_->Frequency() <= 0) return 0.0f;
    // Clip frames, not output frames: 66150 frames of a 44100 Hz clip give 1.5 s.
    return static_cast<float>(CurrentFrames() / clip_->Frequency());
}

void AudioSource::SetTime(float seconds) {
    if (!clip_ || !std::isfinite(seconds)) return;
    SeekTo(static_cast<double>(seconds) * clip_->Frequency());
}

int AudioSource::TimeSamples() const {
    if (!clip_) return 0;
    return static_cast<int>(CurrentFrames());
}

void AudioSource::SetTimeSamples(int frames) {
    if (!clip_) return;
    SeekTo(frames);
}

// Needs a clip, which both callers check. Positions outside the clip are clamped, the end itself
// being allowed.
void AudioSource::SeekTo(double frames) {
    frames = std::clamp(frames, 0.0, static_cast<double>(clip_->Samples()));
    // Taken before Command, for the same reason as the position in Pause.
    const Transport now = CurrentTransport();
    // A position set on a source that is not playing is where its next Play starts.
    if (now != Transport::Playing) {
        startSet_ = true;
        startFrames_ = frames;
    }
    Command([&](Mailbox& box) {
        box.seekPending = true;
        box.seekFrames = frames;
    });
    transport_ = now;
    frames_ = frames;
}

void AudioSource::OnEnable() {
    // Applies on each enable, not just the first.
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    // Stop comes first because its command needs the node that Release gives away.
    Stop();
    Release();
}

} // namespace engine
