/*
 * Passes slot indexes between the caller's pending slot, the queue, the worker and the free list,
 * so each slot has one holder at a time. The mutex covers the lists and flags, while a slot's
 * pixels and its Lent entry are used without it by whoever holds the index. One condition variable
 * serves both directions: Submit waits for a free slot, Run for a queued one.
 */
#include "native/FrameEncoder.h"

#include "native/CaptureLog.h"

namespace native {

FrameEncoder::FrameEncoder(int width_, int height_) : width(width_), height(height_) {
    slots.resize(SLOTS);
    lent.resize(SLOTS);
    for (auto& slot : slots) slot.assign(FrameBytes(), 0);
    pending = 0;
    for (int i = 1; i < SLOTS; ++i) freeSlots.push_back(i);
}

FrameEncoder::~FrameEncoder() {
    for (Lent& l : lent) l.GiveBack();
}

void FrameEncoder::Lent::GiveBack() {
    // The reset that follows makes a second call do nothing, so each loan is released once.
    if (release) release(context);
    *this = Lent{};
}

std::uint8_t* FrameEncoder::PendingSlot() {
    ReturnPending();
    return slots[static_cast<std::size_t>(pending)].data();
}

void FrameEncoder::LendPending(const std::uint8_t* pixels, void (*release)(void*), void* context) {
    ReturnPending();
    lent[static_cast<std::size_t>(pending)] = Lent{pixels, release, context};
}

void FrameEncoder::ReturnPending() { lent[static_cast<std::size_t>(pending)].GiveBack(); }

void FrameEncoder::Shutdown() {
    if (worker.joinable()) Stop("");
}

bool FrameEncoder::Start() {
    if (worker.joinable()) return true;
    worker = std::thread([this] { Run(); });
    return true;
}

bool FrameEncoder::Submit(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex);
    // At first slot 0 is pending and 1 to 5 are free, so five frames can be queued before the
    // sixth Submit has to wait for the worker.
    if (!changed.wait_for(lock, wait, [&] { return !freeSlots.empty() || stopping; })) return false;
    if (stopping) return true;
    queued.push_back(pending);
    pending = freeSlots.back();
    freeSlots.pop_back();
    lock.unlock();
    changed.notify_all();
    return true;
}

bool FrameEncoder::Stop(const std::string& endFrameVideo) {
    if (!worker.joinable()) return false;
    {
        std::lock_guard lock(mutex);
        stopping = true;
        endFrame = endFrameVideo;
    }
    changed.notify_all();
    worker.join();
    std::lock_guard lock(mutex);
    return finishedOk && !failed;
}

int FrameEncoder::FramesEncoded() const {
    std::lock_guard lock(mutex);
    return encoded;
}

bool FrameEncoder::Failed() const {
    std::lock_guard lock(mutex);
    return failed;
}

void FrameEncoder::Fail(const std::string& reason) {
    CaptureLog::Write(reason);
    std::lock_guard lock(mutex);
    failed = true;
}

void FrameEncoder::Run() {
    for (;;) {
        int slot = -1;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !queued.empty() || stopping; });
            // An empty queue here means stopping is set; frames queued before Stop are still
            // worked through first.
            if (queued.empty()) break;
            slot = queued.front();
            queued.pop_front();
        }
        // After a failure frames are only given back, so the caller never waits for nothing.
        Lent& from = lent[static_cast<std::size_t>(slot)];
        const bool ok = !Failed() && EncodeFrame(from.pixels ? from.pixels : slots[static_cast<std::size_t>(slot)].data());
        // This must come before the index joins the free list, since from then on the caller may
        // lend to the slot again.
        from.GiveBack();
        {
            std::lock_guard lock(mutex);
            if (ok) ++encoded;
            freeSlots.push_back(slot);
        }
        changed.notify_all();
    }
    std::string path;
    {
        std::lock_guard lock(mutex);
        path = endFrame;
    }
    const bool ok = Finish(path);
    std::lock_guard lock(mutex);
    finishedOk = ok;
}

} // namespace native
