/*
 * Passes each message to the registered callback or, while that is null, to the engine log with a
 * tag in front; FFmpeg's error lines take the same path through FfmpegLine. The callback is
 * atomic, so Write takes no lock, while pathMutex guards the debug path.
 */
#include "native/CaptureLog.h"

#include "engine/Log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace native {

namespace {

std::atomic<CaptureLog::Callback> callback{nullptr};
std::mutex pathMutex;
std::string debugPath;

void FfmpegLine(void* avcl, int level, const char* format, va_list args) {
    // FFmpeg's levels grow with verbosity: a warning (24) lies above AV_LOG_ERROR (16) and is
    // dropped.
    if (level > AV_LOG_ERROR) return;
    char line[1024];
    int prefix = 1;
    // Text that does not fit into line is cut.
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &prefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) CaptureLog::Write(text);
}

} // namespace

void CaptureLog::RouteFfmpeg() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(FfmpegLine); });
}

void CaptureLog::SetCallback(Callback cb) { callback.store(cb); }

void CaptureLog::SetDebugPath(std::string path) {
    std::lock_guard lock(pathMutex);
    debugPath = std::move(path);
}

std::string CaptureLog::DebugPath() {
    std::lock_guard lock(pathMutex);
    return debugPath;
}

void CaptureLog::Write(const std::string& message) {
    if (Callback cb = callback.load()) {
        cb(message.c_str());
        return;
    }
    engine::Log::Info("[quorvanecapture] " + message);
}

} // namespace native
