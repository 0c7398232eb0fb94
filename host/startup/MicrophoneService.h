#pragma once
// Holds the microphone device that start-up creates.
#include "host/startup/IMicrophoneDevice.h"

namespace qv {

class MicrophoneService {
public:
    static IMicrophoneDevice* Device();
    static void ProvideMicrophoneService(IMicrophoneDevice* device);
};

} // namespace qv
