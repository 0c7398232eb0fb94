/*
 * Sends each log line to stderr and to the registered sinks. Sinks sit in a process-wide map under
 * a mutex, keyed by a rising handle, so they are called in the order they were added. LogCapture
 * is such a sink: it registers itself on construction, collects lines under its own mutex and
 * unregisters when destroyed.
 */
#include "engine/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace engine {

namespace {

struct LogState {
    std::mutex mutex;
    std::map<int, Log::Sink> sinks;
    int nextHandle = 1;
    // The environment is read once, when the state is first used; later changes go through
    // SetConsoleLevel.
    std::atomic<LogLevel> consoleLevel{std::getenv("QV_TEST") ? LogLevel::Warning : LogLevel::Info};
};

LogState& State() {
    static LogState state;
    return state;
}

} // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    std::string line(text);
    // Sinks are copied and called after the lock is released, because the mutex is not recursive
    // and a sink that adds or removes sinks would deadlock.
    std::vector<Sink> sinks;
    {
        std::lock_guard lock(s.mutex);
        sinks.reserve(s.sinks.size());
        for (auto& [h, sink] : s.sinks) sinks.push_back(sink);
    }
    // The level filters the console only; sinks receive every line, debug ones included.
    if (level >= s.consoleLevel.load()) {
        std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), line.c_str());
    }
    for (auto& sink : sinks) sink(level, line);
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    int h = s.nextHandle++;
    s.sinks.emplace(h, std::move(sink));
    return h;
}

void Log::RemoveSink(int handle) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(handle);
}

void Log::SetConsoleLevel(LogLevel level) { State().consoleLevel = level; }
LogLevel Log::ConsoleLevel() { return State().consoleLevel.load(); }

LogCapture::LogCapture() {
    handle_ = Log::AddSink([this](LogLevel level, const std::string& text) {
        // Lines may arrive from several threads while another reads them.
        std::lock_guard lock(mutex_);
        lines_.push_back({level, text});
    });
}

LogCapture::~LogCapture() { Log::RemoveSink(handle_); }

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& l : lines_)
        if (l.level == level) out.push_back(l.text);
    return out;
}

// Searches lines of every level for a case-sensitive substring.
bool LogCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    for (auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

} // namespace engine
