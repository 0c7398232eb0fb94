#pragma once
// A scoped stopwatch that can log its elapsed time when it ends: create it at the start of the
// timed work, let it go (or Dispose) at its end.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qv {

class StopwatchLogger {
public:
    using Logger = std::function<void(const std::string&)>;

    StopwatchLogger(bool writeLog, Logger logger);
    ~StopwatchLogger();
    StopwatchLogger(const StopwatchLogger&) = delete;
    StopwatchLogger& operator=(const StopwatchLogger&) = delete;

    static std::unique_ptr<StopwatchLogger> Create(std::string log, bool writeLog = false);
    static std::unique_ptr<StopwatchLogger> Create(std::string log, Logger customLogger);

    std::int64_t ElapsedMilliseconds() const;
    // Stops the watch and writes the line once; later calls do nothing.
    void Dispose();
    // The line Dispose writes.
    static std::string FormatLine(const std::string& log, std::int64_t milliseconds, double secondsSinceStart, std::int64_t frame);

    std::string log;

private:
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point stopped_;
    bool running_ = true;
    bool writeLog_;
    Logger customLogger_;
};

} // namespace qv
