#pragma once
// Where the capture library's messages go: the callback the caller registered, else the log.
#include <string>

namespace native {

class CaptureLog {
public:
    using Callback = void (*)(const char* message);

    static void SetCallback(Callback callback);
    static void SetDebugPath(std::string path);
    static std::string DebugPath();
    // Any thread.
    static void Write(const std::string& message);
    // FFmpeg's own messages from errors up come here too; its chatter is dropped. Idempotent.
    static void RouteFfmpeg();
};

} // namespace native
