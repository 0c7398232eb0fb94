#include "native/CaptureLog.h"

#include "engine/Log.h"

#include <atomic>
#include <mutex>

namespace native {

namespace {

std::atomic<CaptureLog::Callback> callback{nullptr};
std::mutex pathMutex;
std::string debugPath;

} // namespace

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
