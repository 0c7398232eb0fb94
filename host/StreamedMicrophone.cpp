/*
 * Stands in for speech input: the latest object created becomes the instance, buffer handlers are
 * stored, and a WAV request is answered before the call returns.
 */
#include "host/StreamedMicrophone.h"

#include "engine/Log.h"

#include <filesystem>

namespace qv {

namespace {
StreamedMicrophone* gInstance = nullptr;
}

StreamedMicrophone::StreamedMicrophone() { gInstance = this; }

StreamedMicrophone::~StreamedMicrophone() {
    // A newer device may have taken over; its pointer must stay.
    if (gInstance == this) gInstance = nullptr;
}

StreamedMicrophone* StreamedMicrophone::Instance() { return gInstance; }

void StreamedMicrophone::CalculatePhonemesFromWav(const std::string& file, WavHandler handler) {
    if (!handler) return;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        handler(nullptr, false);
        return;
    }
    // An existing file gives an empty list, not null, though success is false in both cases.
    const PhonemeBuffer none;
    handler(&none, false);
}

void StreamedMicrophone::AddHandlerToBufferChanged(BufferHandler handler) { changed_.push_back(std::move(handler)); }

void StreamedMicrophone::AddHandlerToBufferFinished(BufferHandler handler) { finished_.push_back(std::move(handler)); }

void StreamedMicrophone::DestroyDevice() {
    if (destroyed_) return;
    destroyed_ = true;
    engine::Log::Info("StreamedMicrophone: device destroyed");
}

} // namespace qv
