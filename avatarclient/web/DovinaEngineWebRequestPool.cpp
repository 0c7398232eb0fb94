/*
 * Limits how many requests run at once by making each SendWebRequest routine wait, frame by frame,
 * for a free slot. The routines share the request list, which Sweep clears of finished transfers,
 * including aborted ones whose routine has already ended.
 */
#include "avatarclient/web/DovinaEngineWebRequestPool.h"

#include "avatarclient/requests/DovinaRoutineRunner.h"
#include "engine/HttpRequest.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace qv {
namespace {
int& MaxCount() {
    static int count = 50;
    return count;
}
} // namespace

int DovinaEngineWebRequestPool::MaxRequestCount() { return MaxCount(); }

// At least one slot must exist, or no request could ever start.
void DovinaEngineWebRequestPool::SetMaxRequestCount(int count) { MaxCount() = std::max(1, count); }

void DovinaEngineWebRequestPool::Sweep() {
    const auto frame = DovinaRoutineRunner::TickCount();
    // One sweep per tick is enough, however many routines are waiting in it.
    if (frame == lastCleanupFrameCount_) return;
    lastCleanupFrameCount_ = frame;
    std::erase_if(requests_, [](const auto& request) { return request->IsDone(); });
}

engine::Routine DovinaEngineWebRequestPool::SendWebRequest(std::shared_ptr<engine::HttpRequest> request,
                                                           std::function<bool()> cancelWhen) {
    for (;;) {
        Sweep();
        if (requests_.size() < static_cast<std::size_t>(MaxRequestCount())) break;
        co_await engine::NextFrame{};
    }
    requests_.push_back(request);
    request->Send();
    while (!request->IsDone()) {
        if (cancelWhen && cancelWhen()) {
            request->Abort();
            co_return; // stays in the pool until its thread has stopped
        }
        co_await engine::NextFrame{};
    }
    // Has no effect if a sweep in another routine already removed the request.
    std::erase(requests_, request);
}

void DovinaEngineWebRequestPool::Drain() {
    for (auto& request : requests_) request->Abort();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline &&
           std::any_of(requests_.begin(), requests_.end(), [](const auto& r) { return !r->IsDone(); })) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The list is emptied even if the deadline passed with transfers still running.
    requests_.clear();
}

} // namespace qv
