#pragma once
// The sound card's default capture device through SDL2, 44100 Hz mono.
#include "native/AudioInput.h"

#include <cstdint>

namespace native {

class SdlCaptureInput : public AudioInput {
public:
    ~SdlCaptureInput() override;

    // Whether SDL sees a capture device.
    static bool Exists();

    int Rate() const override { return 44100; }
    bool Start(Deliver deliver, std::string& error) override;
    void Stop() override;

private:
    static void OnAudio(void* self, std::uint8_t* stream, int length);

    Deliver deliver_;
    std::uint32_t device_ = 0;
    bool subsystem_ = false;
};

} // namespace native
