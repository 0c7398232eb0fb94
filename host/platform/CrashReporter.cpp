/*
 * Writes notifications and breadcrumbs to the engine log while an atomic flag is set. Start sets
 * the flag and Stop clears it; messages that arrive while it is clear are dropped, not queued for
 * a later Start.
 */
#include "host/platform/CrashReporter.h"

#include "engine/Log.h"

#include <atomic>

namespace qv {

namespace {
std::atomic<bool> started{false};
}

void CrashReporter::Start(std::string_view key) {
    started = true;
    engine::Log::Info(key.empty() ? "[CrashReporter] started without a project key"
                                  : "[CrashReporter] started");
}

bool CrashReporter::IsStarted() { return started; }

void CrashReporter::Stop() { started = false; }

void CrashReporter::Notify(std::string_view errorClass, std::string_view message,
                           const std::optional<std::string>& stackTrace) {
    if (!started) return;
    std::string line = "[CrashReporter] notify " + std::string(errorClass) + ": " + std::string(message);
    // An empty trace is treated like a missing one, so the log entry does not end in a bare line
    // break.
    if (stackTrace && !stackTrace->empty()) line += "\n" + *stackTrace;
    engine::Log::Info(line);
}

void CrashReporter::LeaveBreadcrumb(std::string_view message) {
    if (!started) return;
    engine::Log::Debug("[CrashReporter] breadcrumb (manual): " + std::string(message));
}

} // namespace qv
