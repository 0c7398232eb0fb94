#pragma once
// Engine-internal: the state an audio source shares with the mixer. Not for use outside engine/.
//
// The main thread never waits for the audio thread's mixing, and the audio thread never waits for
// the main thread: parameters are atomics, transport commands go through a mailbox that the audio
// thread only tries to lock (a busy mailbox is read a block later), and the audio thread hands
// everything it no longer needs back to the main thread instead of freeing it.
#include "engine/AudioClip.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace engine::audio_detail {

inline constexpr int MAX_ONE_SHOTS = 8;

enum class Transport : std::uint8_t { Stopped, Playing, Paused };

struct OneShotRequest {
    enum class State : std::uint8_t { Empty, Pending, Returned };
    AudioClipPtr clip;
    float volumeScale = 1.0f;
    State state = State::Empty;
};

// Written by the main thread, taken over by the audio thread. Later commands overwrite earlier
// ones that the audio thread has not seen yet, which is what playing them in a row would give.
struct Mailbox {
    std::uint64_t generation = 0;
    Transport transport = Transport::Stopped;
    bool transportSet = false; // transport is a new order (seeks leave the voice's as it is)
    bool restart = false;     // start over at seekFrames after delayFrames
    bool seekPending = false; // move to seekFrames
    double seekFrames = 0.0;
    std::int64_t delayFrames = 0;
    bool clipChanged = false; // clip and streamBuffer are swapped with the voice's
    AudioClipPtr clip;
    std::vector<float> streamBuffer;
    bool stopOneShots = false;
    OneShotRequest oneShots[MAX_ONE_SHOTS];
};

struct OneShotVoice {
    AudioClipPtr clip;
    double position = 0.0;
    float volumeScale = 1.0f;
    bool active = false;
};

struct SourceNode {
    // Parameters, set by the main thread at any time.
    std::atomic<float> volume{1.0f};
    std::atomic<float> pitch{1.0f};
    std::atomic<bool> loop{false};
    std::atomic<bool> mute{false};
    std::atomic<int> priority{128};

    std::mutex mailboxMutex;
    Mailbox mailbox;

    // Published by the audio thread after each block: the state as of command `ackGeneration`.
    std::atomic<std::uint64_t> ackGeneration{0};
    std::atomic<Transport> transportOut{Transport::Stopped};
    std::atomic<double> positionOut{0.0};

    // Audio thread only.
    std::uint64_t appliedGeneration = 0;
    AudioClipPtr clip;
    Transport transport = Transport::Stopped;
    double position = 0.0; // clip frames, fractional
    std::int64_t delay = 0; // output frames before the start
    std::vector<float> streamBuffer; // (STREAM_CHUNK_FRAMES + 1) frames
    std::int64_t streamStart = 0;    // clip frame of the buffer's first frame
    int streamCount = 0;             // frames held
    bool streamSeek = true;          // the stream must be told its position before the next read
    OneShotVoice oneShots[MAX_ONE_SHOTS];

    // Links, guarded by the mixer's lock (except `next`, which the audio thread walks freely).
    SourceNode* next = nullptr;
    SourceNode* pendingNext = nullptr;
    bool inPending = false;
    bool linked = false;
    bool removeRequested = false;
};

// Main thread. A new node waits until the mixer adopts it.
void RegisterNode(SourceNode* node);
// Main thread, once the source is gone: the node is freed as soon as the mixer has let go of it.
void ReleaseNode(SourceNode* node);
int OutputRate();

float ListenerVolume();
bool ListenerPaused();
void SetListenerVolume(float volume);
void SetListenerPaused(bool paused);

} // namespace engine::audio_detail
