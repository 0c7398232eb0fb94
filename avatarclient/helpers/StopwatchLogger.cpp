/*
 * Measures the time from construction to Dispose on the steady clock and hands one formatted line
 * to a logger. Both Create overloads set the label after construction, and it is read only when
 * the watch stops, so a label changed in between is the one written. The destructor goes through
 * Dispose, so leaving the scope also ends the timing.
 */
#include "avatarclient/helpers/StopwatchLogger.h"

#include "engine/Log.h"
#include "engine/Time.h"

#include <cstdio>

namespace qv {

StopwatchLogger::StopwatchLogger(bool writeLog, Logger logger)
    : started_(std::chrono::steady_clock::now()), writeLog_(writeLog), customLogger_(std::move(logger)) {
    // An empty function falls back to the engine's info log, which lets Create pass nullptr.
    if (!customLogger_) customLogger_ = [](const std::string& text) { engine::Log::Info(text); };
}

StopwatchLogger::~StopwatchLogger() { Dispose(); }

std::unique_ptr<StopwatchLogger> StopwatchLogger::Create(std::string log, bool writeLog) {
    auto watch = std::make_unique<StopwatchLogger>(writeLog, nullptr);
    watch->log = std::move(log);
    return watch;
}

std::unique_ptr<StopwatchLogger> StopwatchLogger::Create(std::string log, Logger customLogger) {
    auto watch = std::make_unique<StopwatchLogger>(true, std::move(customLogger));
    watch->log = std::move(log);
    return watch;
}

std::int64_t StopwatchLogger::ElapsedMilliseconds() const {
    const auto end = running_ ? std::chrono::steady_clock::now() : stopped_;
    return std::chrono::duration_cast<std::chrono::milliseconds>(end - started_).count();
}

std::string StopwatchLogger::FormatLine(const std::string& log, std::int64_t milliseconds, double secondsSinceStart, std::int64_t frame) {
    // For example ("load", 1234, 5.678, 42) gives "load : 1234ms (5.68s) + #42".
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.2f", secondsSinceStart);
    return log + " : " + std::to_string(milliseconds) + "ms (" + seconds + "s) + #" + std::to_string(frame);
}

void StopwatchLogger::Dispose() {
    if (!running_) return;
    stopped_ = std::chrono::steady_clock::now();
    // Cleared before the line is built, so ElapsedMilliseconds below measures up to stopped_ and
    // not up to a later now.
    running_ = false;
    if (writeLog_ && customLogger_) customLogger_(FormatLine(log, ElapsedMilliseconds(), engine::Time::TimeSinceStart(), engine::Time::FrameCount()));
}

} // namespace qv
