/*
 * Mixes registered sources into stereo float blocks, on a worker thread paced by an SDL queue or a
 * clock, or inside Render in manual mode. A SourceNode enters the pending list, is moved to the
 * active list by RenderBlock and, once released, to the retired list that Collect frees. Commands
 * reach a node through its mailbox; position and state come back through atomics. While mixing,
 * list, mailbox and clip locks are only tried, so a busy lock postpones work instead of stalling
 * the sound. Nodes survive a Shutdown and are adopted again by the next Start.
 */
#include "engine/AudioMixer.h"

#include "engine/AudioClip.h"
#include "engine/AudioVoice.h"
#include "engine/Log.h"
#include "engine/Worker.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

using namespace audio_detail;

namespace {

constexpr int MAX_READERS = 8;
// Priorities run from 0 to 256 inclusive, so a table over them needs 257 entries, and 257 can
// stand for "no threshold".
constexpr int MAX_PRIORITY = 256;

// Each slot has its own mutex, so removing one reader waits at most for that reader's call and not
// for the others.
struct ReaderSlot {
    std::mutex mutex;
    AudioMixer::OutputReader reader;
    bool used = false;
};

// The state shared by callers and the audio side. The active list is linked through next, while
// pending and retired both use pendingNext, so a node can be in one of those two at a time.
struct Core {
    // Guards the pending and retired lists, the link flags of the nodes and sourceCount.
    std::mutex lock;
    // Nodes registered but not yet adopted by a block, oldest first; the tail makes appending
    // cheap.
    SourceNode* pendingHead = nullptr;
    SourceNode* pendingTail = nullptr;
    SourceNode* retired = nullptr; // linked through pendingNext
    std::size_t sourceCount = 0;

    // The audio side's list; changed by the audio side under `lock`, walked by it without.
    SourceNode* activeHead = nullptr;
    SourceNode* activeTail = nullptr;

    AudioConfig config; // changed only while stopped
    // Set in manual mode too, where there is no worker.
    std::atomic<bool> running{false};
    std::atomic<int> rate{AudioConfig{}.sampleRate};
    std::atomic<bool> stop{false};
    // Frames mixed since the last Start, from which DspTime is derived.
    std::atomic<std::int64_t> frames{0};
    // Counts successful starts, so a caller can notice that the mixer was restarted.
    std::atomic<std::uint64_t> starts{0};
    std::unique_ptr<Worker> worker;
    // The worker's buffer, one block long; Render mixes straight into the caller's memory instead.
    std::vector<float> block;
    // Opened by the mixer's thread, so that a slow driver probe holds up no caller of Start.
    std::atomic<SDL_AudioDeviceID> device{0};
    mutable std::mutex driverLock;
    std::string driver;   // under driverLock
    bool opening = false; // under driverLock: the thread is opening the device
    std::condition_variable opened;

    ReaderSlot readers[MAX_READERS];
};

Core& TheCore() {
    // Never destroyed: sources may outlive static destruction order; the guard below stops the
    // thread at exit.
    static Core* core = new Core();
    return *core;
}

struct ShutdownAtExit {
    ~ShutdownAtExit() { AudioMixer::Shutdown(); }
} shutdownAtExit;

// Neither Start nor Shutdown touches these two, so volume and pause persist across a restart.
std::atomic<float> listenerVolume{1.0f};
std::atomic<bool> listenerPaused{false};

// Clamps instead of refusing: a request for 0 voices becomes 1, and a block of 100000 frames
// becomes 8192. The lower bound on the rate also keeps it usable as a divisor.
AudioConfig Sanitize(const AudioConfig& config) {
    AudioConfig c = config;
    c.sampleRate = std::clamp(c.sampleRate, 8000, 192000);
    c.blockFrames = std::clamp(c.blockFrames, 64, 8192);
    c.maxVoices = std::clamp(c.maxVoices, 1, 4096);
    return c;
}

// Follows pendingNext, the link used by the retired list and by Shutdown's dead list. The nodes
// must already be out of the lists that the audio side walks.
void FreeList(SourceNode* node) {
    while (node) {
        SourceNode* next = node->pendingNext;
        delete node;
        node = next;
    }
}

} // namespace

// Mixing of one clip into a block; a friend of AudioClip.
struct AudioVoiceRenderer {
    // Each returns false once a clip that does not loop has played to its end.
    static bool Advance(double& position, std::int64_t frames, double delta, bool loop) {
        // With 100 frames, position 90 and delta 25, a looping clip lands on 15, the remainder of
        // 115; one that does not loop has ended.
        position += delta;
        if (position >= static_cast<double>(frames)) {
            if (!loop) return false;
            position = std::fmod(position, static_cast<double>(frames));
        }
        return true;
    }

    // Adds the clip to output frames from (included) to to (excluded), interpolating linearly
    // between neighbouring source frames. The caller holds the clip's data lock and has ruled out
    // zero frames and channels.
    static bool Buffered(const AudioClip& clip, double& position, double step, bool loop, float gain, float* out,
                         int from, int to) {
        const std::int64_t frames = clip.samples_;
        const double end = static_cast<double>(frames);
        const int ch = clip.channels_;
        const float* data = clip.data_.data();
        for (int i = from; i < to; ++i) {
            if (position >= end) {
                if (!loop) return false;
                position = std::fmod(position, end);
            }
            // At position 2.25, i0 is 2 and f is 0.25, so samples 0.4 and 0.8 give 0.4 + 0.4 *
            // 0.25 = 0.5.
            const auto i0 = static_cast<std::int64_t>(position);
            const auto f = static_cast<float>(position - static_cast<double>(i0));
            std::int64_t i1 = i0 + 1;
            // The last frame has no right neighbour: a loop blends it towards frame 0, a single
            // play holds its own value.
            if (i1 >= frames) i1 = loop ? 0 : i0;
            const float* a = data + i0 * ch;
            const float* b = data + i1 * ch;
            const float left = a[0] + (b[0] - a[0]) * f;
            // Mono goes to both sides; channels past the second are not mixed.
            const float right = ch > 1 ? a[1] + (b[1] - a[1]) * f : left;
            out[2 * i] += left * gain;
            out[2 * i + 1] += right * gain;
            position += step;
        }
        // A zero advance tests the end once more, so a clip that finishes exactly at the block's
        // edge ends in this block, and a looping one is stored already wrapped.
        return Advance(position, frames, 0.0, loop);
    }

    // Tells the clip's owner the new position, then restarts the buffered window there, empty. An
    // exception must not leave the audio thread, so it is logged and reported as false, which ends
    // the play.
    static bool Seek(const AudioClip& clip, SourceNode& node, std::int64_t frame) {
        try {
            if (clip.setPosition_) clip.setPosition_(static_cast<int>(frame));
        } catch (...) {
            Log::Error("Audio: set-position callback of " + clip.name_ + " failed");
            return false;
        }
        node.streamStart = frame;
        node.streamCount = 0;
        node.streamSeek = false;
        return true;
    }

    // Reads the next chunk behind what the buffer holds, keeping its last frame in front.
    static bool Fill(const AudioClip& clip, SourceNode& node) {
        const int ch = clip.channels_;
        float* buffer = node.streamBuffer.data();
        // The kept frame is the left neighbour for interpolation across the chunk border. If the
        // window starts at 0 and holds 1000 frames, frame 999 moves to the front, streamStart
        // becomes 999 and the new chunk follows from frame 1000.
        if (node.streamCount > 0) {
            std::memmove(buffer, buffer + static_cast<std::size_t>(node.streamCount - 1) * ch,
                         sizeof(float) * static_cast<std::size_t>(ch));
            node.streamStart += node.streamCount - 1;
            node.streamCount = 1;
        }
        float* target = buffer + static_cast<std::size_t>(node.streamCount) * ch;
        const int count = AudioMixer::STREAM_CHUNK_FRAMES * ch;
        // Cleared first, so a missing callback, or one that writes too little, gives silence and
        // not old samples.
        std::fill_n(target, count, 0.0f);
        try {
            if (clip.read_) clip.read_(target, count);
        } catch (...) {
            Log::Error("Audio: read callback of " + clip.name_ + " failed");
            return false;
        }
        node.streamCount += AudioMixer::STREAM_CHUNK_FRAMES;
        return true;
    }

    static bool Streamed(const AudioClip& clip, SourceNode& node, double& position, double step, bool loop,
                         float gain, float* out, int from, int to) {
        const std::int64_t frames = clip.samples_;
        const double end = static_cast<double>(frames);
        const int ch = clip.channels_;
        for (int i = from; i < to; ++i) {
            if (position >= end) {
                if (!loop) return false;
                position = std::fmod(position, end);
                // Wrapping goes backwards in the stream, so the owner must hear of the new
                // position before the next read.
                node.streamSeek = true;
            }
            const auto i0 = static_cast<std::int64_t>(position);
            const auto f = static_cast<float>(position - static_cast<double>(i0));
            // The last frame blends with itself even in a loop, because frame 0 may have left the
            // window by now.
            const bool hasNext = i0 + 1 < frames;
            // Chunks are read forwards, so a frame that lies before the window needs a seek as
            // well.
            if (node.streamSeek || i0 < node.streamStart) {
                if (!Seek(clip, node, i0)) return false;
            }
            const std::int64_t needed = hasNext ? i0 + 1 : i0;
            // A loop, because a high pitch can step over more than one chunk; skipped chunks are
            // still read in order.
            while (needed >= node.streamStart + node.streamCount) {
                if (!Fill(clip, node)) return false;
            }
            const float* a = node.streamBuffer.data() + (i0 - node.streamStart) * ch;
            const float* b = hasNext ? a + ch : a;
            const float left = a[0] + (b[0] - a[0]) * f;
            const float right = ch > 1 ? a[1] + (b[1] - a[1]) * f : left;
            out[2 * i] += left * gain;
            out[2 * i + 1] += right * gain;
            position += step;
        }
        // Wraps here too, so that the position published after this block lies inside the clip and
        // the next block starts with a seek.
        if (position >= end) {
            if (!loop) return false;
            position = std::fmod(position, end);
            node.streamSeek = true;
        }
        return true;
    }

    // streamNode: the source whose stream state a streamed clip uses (none for one-shots).
    static bool Play(AudioClip& clip, SourceNode* streamNode, double& position, double pitch, int outRate, bool loop,
                     float gain, bool audible, float* out, int from, int to) {
        const std::int64_t frames = clip.samples_;
        if (frames <= 0 || clip.channels_ <= 0 || clip.frequency_ <= 0) return false;
        // Source frames per output frame: a 22050 Hz clip at pitch 1 into 44100 Hz output gives
        // 0.5, so each source frame spans two output frames.
        const double step = pitch * clip.frequency_ / outRate;
        // Held while samples are read and callbacks run, which is what lets Destroy promise that
        // no callback is running once it returns. Only tried, so a SetData in progress cannot
        // block the audio thread.
        std::shared_lock lock(clip.dataMutex_, std::try_to_lock);
        if (lock.owns_lock() && clip.destroyed_) return false;
        // A clip being written is skipped for this block; its time goes on.
        if (!lock.owns_lock() || !audible || gain <= 0.0f) {
            // Time goes on without reads, so the window no longer matches the position; the next
            // audible block has to seek first.
            if (streamNode) streamNode->streamSeek = true;
            return Advance(position, frames, step * (to - from), loop);
        }
        if (!clip.stream_) return Buffered(clip, position, step, loop, gain, out, from, to);
        // Room for the one frame that Fill keeps plus a whole new chunk; Fill relies on it.
        const std::size_t needed =
            static_cast<std::size_t>(AudioMixer::STREAM_CHUNK_FRAMES + 1) * static_cast<std::size_t>(clip.channels_);
        // A one-shot has no node to hold stream state, so a streamed clip played that way passes
        // its time in silence.
        if (!streamNode || streamNode->streamBuffer.size() < needed) {
            return Advance(position, frames, step * (to - from), loop);
        }
        return Streamed(clip, *streamNode, position, step, loop, gain, out, from, to);
    }
};

namespace {

// Applies the commands waiting in the node's mailbox. If the mailbox is locked, the node plays on
// unchanged and the commands are taken in a later block.
void TakeCommands(SourceNode& node) {
    if (!node.mailboxMutex.try_lock()) return;
    Mailbox& box = node.mailbox;
    // An unchanged generation means no new command. One-shot requests are handled outside this
    // test, since an earlier one may still be waiting for a free voice.
    if (box.generation != node.appliedGeneration) {
        if (box.clipChanged) {
            // Swapping sends the old clip and buffer back through the mailbox, so the audio thread
            // does not free them here.
            node.clip.swap(box.clip);
            node.streamBuffer.swap(box.streamBuffer);
            box.clipChanged = false;
            node.streamCount = 0;
            node.streamSeek = true;
        }
        // A restart also starts from seekFrames, so it settles a pending seek as well. A seek
        // alone leaves the delay as it is.
        if (box.restart) {
            node.position = box.seekFrames;
            node.delay = box.delayFrames;
            node.streamSeek = true;
            box.restart = false;
            box.seekPending = false;
        } else if (box.seekPending) {
            node.position = box.seekFrames;
            node.streamSeek = true;
            box.seekPending = false;
        }
        if (box.transportSet) {
            node.transport = box.transport;
            box.transportSet = false;
        }
        if (box.stopOneShots) {
            for (OneShotVoice& v : node.oneShots) v.active = false;
            box.stopOneShots = false;
        }
        node.appliedGeneration = box.generation;
    }
    for (OneShotRequest& request : box.oneShots) {
        // A request that finds every voice active stays Pending and is tried again in a later
        // block.
        if (request.state != OneShotRequest::State::Pending) continue;
        for (OneShotVoice& v : node.oneShots) {
            if (v.active) continue;
            // The finished clip goes back in the request, to be released on the main thread.
            v.clip.swap(request.clip);
            v.position = 0.0;
            v.volumeScale = request.volumeScale;
            v.active = true;
            request.state = OneShotRequest::State::Returned;
            break;
        }
    }
    node.mailboxMutex.unlock();
}

// The generation is stored last and with release order: whoever acquires it and finds a command
// acknowledged also sees the position and transport stored before it.
void Publish(SourceNode& node) {
    node.positionOut.store(node.position, std::memory_order_relaxed);
    node.transportOut.store(node.transport, std::memory_order_relaxed);
    node.ackGeneration.store(node.appliedGeneration, std::memory_order_release);
}

// Tells whether the node counts against the voice limit. A delayed clip counts only if it starts
// within this block: a delay of 300 in a block of 256 frames does not. A muted, silent or paused
// node needs no voice, whatever one-shots it has.
bool WantsToBeHeard(const SourceNode& node, int frames) {
    if (node.mute.load(std::memory_order_relaxed) || node.volume.load(std::memory_order_relaxed) <= 0.0f) return false;
    if (node.transport == Transport::Playing && node.clip && node.delay < frames) return true;
    if (node.transport == Transport::Paused) return false;
    for (const OneShotVoice& v : node.oneShots) {
        if (v.active) return true;
    }
    return false;
}

// Clamped because the result indexes the table of counts in RenderBlock.
int NodePriority(const SourceNode& node) {
    return std::clamp(node.priority.load(std::memory_order_relaxed), 0, MAX_PRIORITY);
}

// Mixes the node's clip and its one-shots into the block. The atomics for volume, pitch and loop
// are read once, so a change made meanwhile applies from the next block. Inaudible nodes come
// through here as well, so that their positions keep moving.
void RenderNode(SourceNode& node, float* out, int frames, int outRate, bool audible) {
    const float volume = node.volume.load(std::memory_order_relaxed);
    const double pitch = node.pitch.load(std::memory_order_relaxed);
    const bool loop = node.loop.load(std::memory_order_relaxed);
    if (node.mute.load(std::memory_order_relaxed)) audible = false;
    // Returning here freezes position, delay and one-shots together.
    if (node.transport == Transport::Paused) return;
    if (node.transport == Transport::Playing) {
        int from = 0;
        if (node.delay > 0) {
            // A delay of 100 in a block of 256 starts the clip at frame 100. A delay of 600 uses
            // up two whole blocks and starts it at frame 88 of the third.
            const std::int64_t wait = std::min<std::int64_t>(node.delay, frames);
            node.delay -= wait;
            from = static_cast<int>(wait);
        }
        if (from < frames) {
            const bool playing = node.clip && AudioVoiceRenderer::Play(*node.clip, &node, node.position, pitch, outRate,
                                                                      loop, volume, audible, out, from, frames);
            // A clip at its end, a missing clip and a failed stream callback are treated alike:
            // the node stops and rewinds to 0.
            if (!playing) {
                node.transport = Transport::Stopped;
                node.position = 0.0;
                node.streamSeek = true;
            }
        }
    }
    for (OneShotVoice& v : node.oneShots) {
        if (!v.active) continue;
        // One-shots share the source's pitch and volume but ignore its loop flag and delay. When
        // one ends, its clip stays in the voice until a later request swaps it out, so it is not
        // released here.
        if (!v.clip || !AudioVoiceRenderer::Play(*v.clip, nullptr, v.position, pitch, outRate, false,
                                                 volume * v.volumeScale, audible, out, 0, frames)) {
            v.active = false;
        }
    }
}

// One block of at most config.blockFrames frames, on the audio side.
void RenderBlock(Core& core, float* out, int frames) {
    // Voices add to what is in the buffer, so it must start as silence.
    std::fill_n(out, static_cast<std::size_t>(frames) * AudioMixer::CHANNELS, 0.0f);

    // When a caller holds the lock, new and removed nodes wait for a later block. The walks below
    // need no lock, because callers do not change the active links while mixing runs.
    if (core.lock.try_lock()) {
        // Appending keeps the order of registration, which decides below who is heard among equal
        // priorities.
        while (SourceNode* node = core.pendingHead) {
            core.pendingHead = node->pendingNext;
            node->pendingNext = nullptr;
            node->inPending = false;
            node->linked = true;
            node->next = nullptr;
            if (core.activeTail) core.activeTail->next = node;
            else core.activeHead = node;
            core.activeTail = node;
        }
        core.pendingTail = nullptr;
        SourceNode* previous = nullptr;
        for (SourceNode* node = core.activeHead; node;) {
            SourceNode* next = node->next;
            // Removed nodes are not deleted here but handed to the retired list, so that the
            // freeing is left to Collect.
            if (node->removeRequested) {
                if (previous) previous->next = next;
                else core.activeHead = next;
                if (core.activeTail == node) core.activeTail = previous;
                node->linked = false;
                node->next = nullptr;
                node->pendingNext = core.retired;
                core.retired = node;
            } else {
                previous = node;
            }
            node = next;
        }
        core.lock.unlock();
    }

    const bool paused = listenerPaused.load(std::memory_order_relaxed);
    const int outRate = core.rate.load(std::memory_order_relaxed);

    // Past the voice limit the lowest priorities (highest numbers) go silent, later sources first
    // among equals.
    int threshold = MAX_PRIORITY + 1;
    int quota = 0;
    // While paused nothing is mixed, so voices need no counting; the loop further down still takes
    // the commands.
    if (!paused) {
        int counts[MAX_PRIORITY + 1] = {};
        int wanting = 0;
        for (SourceNode* node = core.activeHead; node; node = node->next) {
            TakeCommands(*node);
            if (WantsToBeHeard(*node, frames)) {
                ++counts[NodePriority(*node)];
                ++wanting;
            }
        }
        if (wanting > core.config.maxVoices) {
            int left = core.config.maxVoices;
            // With 4 voices, 2 nodes at priority 0 and 3 at priority 128, left is 2 after priority
            // 0. The threshold becomes 128 with a quota of 2, so two of those three are heard.
            for (int p = 0; p <= MAX_PRIORITY; ++p) {
                if (counts[p] > left) {
                    threshold = p;
                    quota = left;
                    break;
                }
                left -= counts[p];
            }
        }
    }

    for (SourceNode* node = core.activeHead; node; node = node->next) {
        if (paused) {
            TakeCommands(*node);
        } else {
            bool audible = true;
            // The quota is spent only by nodes exactly at the threshold, in list order. A node
            // that loses out is still rendered as inaudible, so it can come back at the right
            // place.
            if (threshold <= MAX_PRIORITY && WantsToBeHeard(*node, frames)) {
                const int p = NodePriority(*node);
                audible = p < threshold || (p == threshold && quota-- > 0);
            }
            RenderNode(*node, out, frames, outRate, audible);
        }
        Publish(*node);
    }

    const float gain = listenerVolume.load(std::memory_order_relaxed);
    const std::size_t count = static_cast<std::size_t>(frames) * AudioMixer::CHANNELS;
    // The limit comes after the volume: a sum of 1.6 at volume 0.5 leaves as 0.8, while at volume
    // 1 it is cut to 1.
    for (std::size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i] * gain, -1.0f, 1.0f);

    for (ReaderSlot& slot : core.readers) {
        // A slot that is being added or removed is skipped for this block. The reader runs under
        // the slot's mutex and sees the final samples, after volume and limit.
        if (!slot.mutex.try_lock()) continue;
        if (slot.used && slot.reader) {
            try {
                slot.reader(out, frames, AudioMixer::CHANNELS);
            } catch (...) {
                Log::Error("Audio: an output reader failed");
            }
        }
        slot.mutex.unlock();
    }
    core.frames.fetch_add(frames, std::memory_order_relaxed);
}

bool OpenDevice(Core& core);

// Opens the device when one is asked for, wakes WaitForOutput, then mixes blocks until stop is
// set. Without a device the steady clock sets the pace, so sources still advance in real time.
void ThreadMain(Core& core) {
    using Clock = std::chrono::steady_clock;
    if (core.config.output == AudioOutput::Device) {
        if (OpenDevice(core)) {
            Log::Info("Audio: output through " + AudioMixer::DriverName() + " at " + std::to_string(core.config.sampleRate) + " Hz");
        } else {
            Log::Info("Audio: mixing without output");
        }
    }
    {
        std::lock_guard lock(core.driverLock);
        // Cleared whether or not a device opened; otherwise WaitForOutput would sit out its whole
        // timeout.
        core.opening = false;
    }
    core.opened.notify_all();
    const int blockFrames = core.config.blockFrames;
    // 1024 frames at 48000 Hz last about 21.3 ms.
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(blockFrames) / core.config.sampleRate));
    const auto bytes = static_cast<Uint32>(sizeof(float) * AudioMixer::CHANNELS * static_cast<std::size_t>(blockFrames));
    auto next = Clock::now();
    const SDL_AudioDeviceID device = core.device.load();
    while (!core.stop.load(std::memory_order_acquire)) {
        if (device) {
            // Two blocks ahead of the device are enough to ride out a late wake-up.
            if (SDL_GetQueuedAudioSize(device) >= 2 * bytes) {
                std::this_thread::sleep_for(period / 4);
                continue;
            }
        } else {
            const auto now = Clock::now();
            if (now < next) {
                std::this_thread::sleep_until(next);
                continue;
            }
            next += period;
            // After a long stall start afresh instead of racing to catch up.
            if (now - next > 4 * period) next = now;
        }
        RenderBlock(core, core.block.data(), blockFrames);
        if (device) SDL_QueueAudio(device, core.block.data(), bytes);
    }
    // The device was opened on this thread: SDL's per-thread state (its error text) ends with it.
    SDL_TLSCleanup();
}

std::string SdlError() {
    const char* error = SDL_GetError();
    return error && *error ? error : "unknown error";
}

// Opens the default device, else the driver without sound. False when neither opens.
bool OpenDevice(Core& core) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The second attempt forces SDL's dummy driver, which discards the sound. Override
        // priority is needed to win over a driver chosen through the environment.
        if (attempt == 1) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Info("Audio: no audio driver (" + SdlError() + ")");
            continue;
        }
        SDL_AudioSpec want{};
        want.freq = core.config.sampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = AudioMixer::CHANNELS;
        want.samples = static_cast<Uint16>(core.config.blockFrames);
        SDL_AudioSpec have{};
        const char* driver = SDL_GetCurrentAudioDriver();
        // The last 0 allows no changes, so SDL converts from the wanted format itself and have
        // need not be examined. Leaving the callback in want empty selects the queue that
        // SDL_QueueAudio feeds.
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device != 0) {
            {
                std::lock_guard lock(core.driverLock);
                core.driver = driver ? driver : "";
            }
            // SDL opens devices paused; without this the queue would never drain.
            SDL_PauseAudioDevice(device, 0);
            core.device.store(device);
            break;
        }
        Log::Info(std::string("Audio: no sound device through ") + (driver ? driver : "?") + " (" + SdlError() + ")");
        // Balances this attempt's init, so that the next one can pick another driver.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Keeps the forced dummy driver from carrying over into a later Start, which should try the
    // real one first.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return core.device != 0;
}

// The exchange makes a second call do nothing. Quitting the subsystem balances the init that a
// successful OpenDevice left standing.
void CloseDevice(Core& core) {
    const SDL_AudioDeviceID device = core.device.exchange(0);
    if (device == 0) return;
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::lock_guard lock(core.driverLock);
    core.driver.clear();
}

} // namespace

bool AudioMixer::Start(const AudioConfig& config) {
    // config and block may change only while no thread is mixing, so a running mixer is stopped
    // first.
    Shutdown();
    Core& core = TheCore();
    core.config = Sanitize(config);
    core.rate.store(core.config.sampleRate);
    core.frames.store(0);
    core.block.assign(static_cast<std::size_t>(core.config.blockFrames) * CHANNELS, 0.0f);
    if (core.config.output != AudioOutput::Manual) {
        core.stop.store(false);
        {
            std::lock_guard lock(core.driverLock);
            // Set before the thread exists; otherwise a WaitForOutput right after Start could find
            // nothing opening and return too early.
            core.opening = true;
        }
        try {
            core.worker = std::make_unique<Worker>([&core] { ThreadMain(core); });
        } catch (const std::system_error& e) {
            Log::Error(std::string("Audio: no mixer thread: ") + e.what());
            {
                std::lock_guard lock(core.driverLock);
                // No thread will clear the flag now, so it is cleared here to let waiters go.
                // running stays false.
                core.opening = false;
            }
            core.opened.notify_all();
            return false;
        }
    }
    core.running.store(true);
    core.starts.fetch_add(1);
    return true;
}

void AudioMixer::Shutdown() {
    Core& core = TheCore();
    if (!core.running.load()) return;
    core.stop.store(true, std::memory_order_release);
    // The thread has to be gone before the next steps, which close its device and take its active
    // list apart.
    core.worker.reset();
    CloseDevice(core);
    core.running.store(false);

    SourceNode* dead = nullptr;
    {
        std::lock_guard lock(core.lock);
        // Sources outlive the mixer: theirs wait to be adopted by the next start, ahead of newer ones.
        SourceNode* pending = core.pendingHead;
        // The list is rebuilt with active nodes first: active A, B and pending C become A, B, C,
        // so precedence among equal priorities survives a restart.
        core.pendingHead = core.pendingTail = nullptr;
        for (SourceNode* node = core.activeHead; node;) {
            SourceNode* next = node->next;
            node->next = nullptr;
            node->linked = false;
            // No further block will unlink a released node, so it is collected here for freeing.
            if (node->removeRequested) {
                node->pendingNext = dead;
                dead = node;
            } else {
                node->inPending = true;
                node->pendingNext = nullptr;
                if (core.pendingTail) core.pendingTail->pendingNext = node;
                else core.pendingHead = node;
                core.pendingTail = node;
            }
            node = next;
        }
        core.activeHead = core.activeTail = nullptr;
        while (pending) {
            SourceNode* next = pending->pendingNext;
            pending->pendingNext = nullptr;
            if (core.pendingTail) core.pendingTail->pendingNext = pending;
            else core.pendingHead = pending;
            core.pendingTail = pending;
            pending = next;
        }
    }
    // Deleting nodes may release clips and what their callbacks own, so it waits until the lock is
    // free.
    FreeList(dead);
    Collect();
}

bool AudioMixer::IsRunning() { return TheCore().running.load(); }

bool AudioMixer::Reset(const AudioConfig& config) { return Start(config); }

std::uint64_t AudioMixer::StartCount() { return TheCore().starts.load(); }

AudioConfig AudioMixer::CurrentConfig() { return TheCore().config; }

int AudioMixer::OutputSampleRate() { return TheCore().rate.load(); }

bool AudioMixer::HasDevice() { return TheCore().device.load() != 0; }

// Returns at once when nothing is being opened. True means that the attempt is over, not that it
// succeeded; HasDevice tells that.
bool AudioMixer::WaitForOutput(std::chrono::milliseconds timeout) {
    Core& core = TheCore();
    std::unique_lock lock(core.driverLock);
    return core.opened.wait_for(lock, timeout, [&core] { return !core.opening; });
}

std::string AudioMixer::DriverName() {
    Core& core = TheCore();
    std::lock_guard lock(core.driverLock);
    return core.driver;
}

// Mixes on the caller's thread and refuses outside manual mode, so it does not run beside the
// worker. A request is split into blocks: 1000 frames with blockFrames 256 become 256, 256, 256
// and 232.
int AudioMixer::Render(float* out, int frames) {
    Core& core = TheCore();
    if (!core.running.load() || core.config.output != AudioOutput::Manual || !out || frames <= 0) return 0;
    int done = 0;
    while (done < frames) {
        const int n = std::min(frames - done, core.config.blockFrames);
        RenderBlock(core, out + static_cast<std::size_t>(done) * CHANNELS, n);
        done += n;
    }
    return done;
}

std::int64_t AudioMixer::FramesRendered() { return TheCore().frames.load(std::memory_order_relaxed); }

double AudioMixer::DspTime() {
    // 96000 frames at 48000 Hz give 2 seconds. The time moves in steps of a block and goes back to
    // 0 with each Start.
    return static_cast<double>(FramesRendered()) / OutputSampleRate();
}

// The handle is the slot's index plus one, which leaves 0 to mean failure: an empty reader, or all
// eight slots taken.
int AudioMixer::AddOutputReader(OutputReader reader) {
    if (!reader) return 0;
    Core& core = TheCore();
    for (int i = 0; i < MAX_READERS; ++i) {
        std::lock_guard lock(core.readers[i].mutex);
        if (core.readers[i].used) continue;
        core.readers[i].reader = std::move(reader);
        core.readers[i].used = true;
        return i + 1;
    }
    return 0;
}

// Locking the slot waits for a call in progress, so the reader does not run after this returns; a
// reader must therefore not remove itself from inside its own call. The callable is swapped out
// and destroyed after the unlock. Handles out of range, 0 included, are ignored.
void AudioMixer::RemoveOutputReader(int handle) {
    if (handle < 1 || handle > MAX_READERS) return;
    ReaderSlot& slot = TheCore().readers[handle - 1];
    OutputReader reader;
    {
        std::lock_guard lock(slot.mutex);
        reader.swap(slot.reader);
        slot.used = false;
    }
}

// Takes the whole retired list in one exchange and deletes it after the unlock, so the lock is
// held only briefly and the audio side's try_lock can succeed.
void AudioMixer::Collect() {
    Core& core = TheCore();
    SourceNode* retired = nullptr;
    {
        std::lock_guard lock(core.lock);
        retired = std::exchange(core.retired, nullptr);
    }
    FreeList(retired);
}

std::size_t AudioMixer::SourceCount() {
    Core& core = TheCore();
    std::lock_guard lock(core.lock);
    return core.sourceCount;
}

namespace audio_detail {

// Hands the node over to the lists, which a block or a later Start adopts it from. The caller
// gives it back with ReleaseNode and must not delete it.
void RegisterNode(SourceNode* node) {
    Core& core = TheCore();
    {
        std::lock_guard lock(core.lock);
        node->inPending = true;
        node->pendingNext = nullptr;
        if (core.pendingTail) core.pendingTail->pendingNext = node;
        else core.pendingHead = node;
        core.pendingTail = node;
        ++core.sourceCount;
    }
    AudioMixer::Collect();
}

// A pending node is unlinked and deleted at once, as is one that is in no list. An active node may
// be in use by the audio side, so it is only flagged; a later block retires it and a later Collect
// frees it. The pointer must not be used after this call.
void ReleaseNode(SourceNode* node) {
    if (!node) return;
    Core& core = TheCore();
    bool freeNow = false;
    {
        std::lock_guard lock(core.lock);
        // The count drops right away, even when the memory of an active node lives on for a while.
        --core.sourceCount;
        if (node->inPending) {
            SourceNode* previous = nullptr;
            for (SourceNode* n = core.pendingHead; n; previous = n, n = n->pendingNext) {
                if (n != node) continue;
                if (previous) previous->pendingNext = n->pendingNext;
                else core.pendingHead = n->pendingNext;
                // Without this, the next registration would append behind a deleted node.
                if (core.pendingTail == n) core.pendingTail = previous;
                break;
            }
            freeNow = true;
        } else if (node->linked) {
            node->removeRequested = true;
        } else {
            freeNow = true;
        }
    }
    if (freeNow) delete node;
    AudioMixer::Collect();
}

int OutputRate() { return AudioMixer::OutputSampleRate(); }

float ListenerVolume() { return listenerVolume.load(std::memory_order_relaxed); }
bool ListenerPaused() { return listenerPaused.load(std::memory_order_relaxed); }
void SetListenerVolume(float volume) { listenerVolume.store(volume, std::memory_order_relaxed); }
void SetListenerPaused(bool paused) { listenerPaused.store(paused, std::memory_order_relaxed); }

} // namespace audio_detail

} // namespace engine
