/*
 * Hands conversions to the native library, whose messages are routed into the engine's log before
 * the first one runs.
 */
#include "render/AudioConverter.h"

#include "native/QuorvaneCapture.h"

#include "engine/Log.h"

namespace qv {

namespace {

// A null message is logged as an empty one, since a string cannot be built from null.
void DebugLogCallback(const char* message) { engine::Log::Info(std::string("[quorvanecapture] ") + (message ? message : "")); }

void RegisterLog() {
    // Initialising a local static is thread-safe, so conversions starting at once on several
    // threads still register the callback once.
    static const bool once = [] {
        native::SetLogCallback(DebugLogCallback);
        return true;
    }();
    (void)once;
}

} // namespace

int AudioConverter::ConvertAudioToWav(const std::string& inputFile, const std::string& outputFile, bool mono) {
    RegisterLog();
    return native::ConvertAudioToWav(inputFile.c_str(), outputFile.c_str(), mono ? 1 : 0);
}

int AudioConverter::ConvertAudioToWav(const IFileHandle& inputfile, const IFileHandle& outputfile, bool mono) {
    return ConvertAudioToWav(inputfile.FullName(), outputfile.FullName(), mono);
}

} // namespace qv
