#pragma once
// The crash reporter of the desktop build: a sink that writes what it is given to the engine log.
// There is no service behind it, so the project key is only checked for presence, never shown.
#include <optional>
#include <string>
#include <string_view>

namespace qv {

class CrashReporter {
public:
    static void Start(std::string_view key);
    static bool IsStarted();
    // Dropped until Start, like a reporter that has no project yet.
    static void Notify(std::string_view errorClass, std::string_view message,
                       const std::optional<std::string>& stackTrace);
    static void LeaveBreadcrumb(std::string_view message);
    // For tests.
    static void Stop();
};

} // namespace qv
