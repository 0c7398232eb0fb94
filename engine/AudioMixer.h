#pragma once
// The software mixer: every audio source is mixed, with its volume, pitch (linear resampling) and
// loop, into stereo float blocks at the output rate, scaled by the listener's volume and clamped
// to [-1, 1].
//
// Outputs:
//   Device  a thread of its own mixes block after block into the sound device. Without a usable
//           device it falls back to the driver without sound, and failing that it runs paced by
//           the clock alone: sources play (time advances) either way.
//   None    the same thread, paced by the clock, no device.
//   Manual  no thread: Render pulls the mix by hand. Deterministic; for tests and off-line use.
// Start, Shutdown, Reset and the reader calls are for the main thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

enum class AudioOutput { Device, None, Manual };

struct AudioConfig {
    int sampleRate = 48000; // 8000 to 192000 Hz
    int blockFrames = 1024; // frames mixed at a time, 64 to 8192
    int maxVoices = 64;     // sources heard at once; the rest play on silently, lowest priority first
    AudioOutput output = AudioOutput::Device;
};

class AudioMixer {
public:
    static constexpr int CHANNELS = 2;
    // Frames per read of a streamed clip: each read callback asks for this many frames.
    static constexpr int STREAM_CHUNK_FRAMES = 1024;

    // Stops a running mixer first. Sources keep their state across a restart. Returns false only
    // for a configuration it cannot use (then nothing runs). The device is opened on the mixer's
    // own thread (probing drivers can take a tenth of a second): until then it mixes on its clock.
    static bool Start(const AudioConfig& config = {});
    // Until the mixer's thread has opened its output, or found none; false after the time-out.
    // Whoever else starts the audio driver waits for this first.
    static bool WaitForOutput(std::chrono::milliseconds timeout);
    static void Shutdown();
    static bool IsRunning();
    // Restarts the output with this configuration (the current one to just reopen the device).
    static bool Reset(const AudioConfig& config);
    // Starts that got the mixer running, restarts included, since the process began.
    static std::uint64_t StartCount();
    // The configuration in force (the last one started, with values brought into range).
    static AudioConfig CurrentConfig();
    static int OutputSampleRate();
    // True while a device (or the driver without sound) takes the output.
    static bool HasDevice();
    // The output driver's name, empty without a device.
    static std::string DriverName();

    // Manual output only: mixes `frames` frames of interleaved stereo into out (2 x frames floats)
    // and returns them; 0 in any other state. Not to be called from two threads at once.
    static int Render(float* out, int frames);
    // Frames mixed since the start.
    static std::int64_t FramesRendered();
    static double DspTime();

    // Readers get every mixed block (interleaved, after the listener's volume) on the audio
    // thread. RemoveOutputReader returns once the reader is not running and will not run again.
    using OutputReader = std::function<void(const float* data, int frames, int channels)>;
    // A handle > 0, or 0 when all reader slots are taken.
    static int AddOutputReader(OutputReader reader);
    static void RemoveOutputReader(int handle);

    // Frees what the audio thread let go of (destroyed sources, replaced clips). Listeners call it
    // every frame; registering and releasing sources call it too.
    static void Collect();
    // Sources known to the mixer, adopted or waiting to be.
    static std::size_t SourceCount();
};

} // namespace engine
