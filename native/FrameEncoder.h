#pragma once
// An encoder that takes RGBA frames (rows bottom first) on the caller's thread and encodes them
// on a worker thread of its own. Frames live in a small ring of slots: the caller always owns one
// (the pending slot it writes into), hands it over with Submit and gets a free one back; while
// every other slot still waits for the worker, Submit answers false and the caller asks again.
//
// Subclasses open the file in Open, encode one frame in EncodeFrame and finish the file in
// Finish; all three run on the worker thread except Open.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace native {

class FrameEncoder {
public:
    // Frames handed over and not yet encoded (one of them the caller's): enough to ride out the
    // encoder's uneven pace without holding up the frame loop.
    static constexpr int SLOTS = 6;

    FrameEncoder(int width, int height);
    virtual ~FrameEncoder();
    FrameEncoder(const FrameEncoder&) = delete;
    FrameEncoder& operator=(const FrameEncoder&) = delete;

    int Width() const { return width; }
    int Height() const { return height; }
    std::size_t FrameBytes() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4; }

    virtual bool Open(std::string& error) = 0;
    bool Start();
    bool IsStarted() const { return worker.joinable(); }
    // The slot the caller writes the next frame into; FrameBytes() bytes. Writing into it gives a
    // frame lent to the slot back first.
    std::uint8_t* PendingSlot();
    // The next frame is read from the caller's bytes (FrameBytes() of them) instead of the slot's
    // own; release(context) runs, on any thread, once the encoder is done with them, also when
    // the frame is dropped. A frame lent before to the pending slot is given back.
    void LendPending(const std::uint8_t* pixels, void (*release)(void*), void* context);
    // Gives a frame lent to the pending slot back unencoded.
    void ReturnPending();
    // Queues the pending slot; false (nothing queued) when no free slot came within the wait.
    bool Submit(std::chrono::milliseconds wait);
    // Encodes what is queued, then Finish(endFrameVideo); joins the worker. False when the
    // encoder failed at any point.
    bool Stop(const std::string& endFrameVideo);
    int FramesEncoded() const;
    bool Failed() const;

protected:
    // Subclasses call this first in their destructors, so the worker never outlives them.
    void Shutdown();
    virtual bool EncodeFrame(const std::uint8_t* rgba) = 0;
    virtual bool Finish(const std::string& endFrameVideo) = 0;
    void Fail(const std::string& reason);

private:
    struct Lent {
        const std::uint8_t* pixels = nullptr;
        void (*release)(void*) = nullptr;
        void* context = nullptr;
        void GiveBack();
    };
    void Run();

    int width;
    int height;
    std::vector<std::vector<std::uint8_t>> slots;
    // Per slot: the caller's bytes it encodes from instead of its own, if any.
    std::vector<Lent> lent;
    int pending = 0;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<int> queued;
    std::vector<int> freeSlots;
    bool stopping = false;
    bool failed = false;
    int encoded = 0;
    std::string endFrame;
    bool finishedOk = false;
    std::thread worker;
};

} // namespace native
