/*
 * Hands out the device pointer last provided, null before that, without owning it.
 */
#include "host/startup/MicrophoneService.h"

namespace qv {

namespace {
IMicrophoneDevice* gDevice = nullptr;
}

IMicrophoneDevice* MicrophoneService::Device() { return gDevice; }

void MicrophoneService::ProvideMicrophoneService(IMicrophoneDevice* device) { gDevice = device; }

} // namespace qv
