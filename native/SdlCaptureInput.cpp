/*
 * Records 16-bit mono sound through an SDL capture device and hands each buffer to the caller's
 * function on SDL's audio thread. Start and Stop share the device id and a flag for the held audio
 * subsystem, so Stop can undo a partial start and be repeated.
 */
#include "native/SdlCaptureInput.h"

#include "engine/AudioMixer.h"

#include <SDL.h>

namespace native {

SdlCaptureInput::~SdlCaptureInput() { Stop(); }

namespace {
// SDL's audio start is not safe to run on two threads at once: the mixer's may still be at it.
constexpr std::chrono::milliseconds MIXER_OUTPUT_WAIT{3000};
} // namespace

bool SdlCaptureInput::Exists() {
    engine::AudioMixer::WaitForOutput(MIXER_OUTPUT_WAIT);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // A negative count, SDL's answer when it cannot tell, ends up as false too.
    const int count = SDL_GetNumAudioDevices(1);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return count > 0;
}

bool SdlCaptureInput::Start(Deliver deliver, std::string& error) {
    if (device_ != 0) {
        error = "the capture device is already open";
        return false;
    }
    engine::AudioMixer::WaitForOutput(MIXER_OUTPUT_WAIT);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL audio did not start: ") + SDL_GetError();
        return false;
    }
    subsystem_ = true;
    // Stored before the device opens, because the callback reads it from another thread.
    deliver_ = std::move(deliver);
    SDL_AudioSpec want{};
    want.freq = Rate();
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &SdlCaptureInput::OnAudio;
    want.userdata = this;
    SDL_AudioSpec have{};
    // With no changes allowed, SDL converts to the requested format itself, so have needs no
    // check.
    device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (device_ == 0) {
        error = std::string("no capture device: ") + SDL_GetError();
        Stop();
        return false;
    }
    // SDL opens devices paused; no callback comes before this.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlCaptureInput::Stop() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // waits for a callback in progress
        device_ = 0;
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
    }
}

void SdlCaptureInput::OnAudio(void* self, std::uint8_t* stream, int length) {
    auto* input = static_cast<SdlCaptureInput*>(self);
    if (length <= 0 || !input->deliver_) return;
    // Length is in bytes: 2048 bytes give 1024 samples.
    input->deliver_(std::span<const std::int16_t>(reinterpret_cast<const std::int16_t*>(stream),
                                                  static_cast<std::size_t>(length) / 2));
}

} // namespace native
