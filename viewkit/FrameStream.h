#pragma once
// The 3D view's pictures on their way to the main page: each one is compressed to JPEG on a
// thread of its own and sent as one binary WebSocket message. At most one frame is in flight: the
// next goes once the page has drawn the last ("frameShown"), or after a time-out when the page
// says nothing (a hidden tab draws nothing). A picture equal to the last one sent is not sent again.
#include "viewkit/PageConnection.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace viewkit {

class FrameStream {
public:
    struct Stats {
        std::uint64_t sent = 0;      // frames handed to the page
        std::uint64_t shown = 0;     // frames the page reported drawn
        std::uint64_t unchanged = 0; // pictures not sent because they equal the last one
        double lastDelayMs = 0.0;    // from Present to the page's "frameShown"
    };

    static constexpr int QUALITY = 80;
    static constexpr std::chrono::milliseconds SHOWN_TIMEOUT{1000};

    FrameStream();
    ~FrameStream();
    FrameStream(const FrameStream&) = delete;
    FrameStream& operator=(const FrameStream&) = delete;

    // Main thread. Whether a picture would be sent now to the page of this link serial.
    bool Wants(std::uint64_t linkSerial) const;
    // Main thread. RGBA pixels, rows bottom first (as the device reads them back). False when
    // not sent: a frame is in flight, or the picture equals the last one sent to this page.
    bool Present(std::shared_ptr<PageConnection> page, std::uint64_t linkSerial, int width, int height,
                 std::span<const std::uint8_t> rgba);
    // Any thread: the page of this link serial drew the frame in flight.
    void Shown(std::uint64_t linkSerial);
    // Main thread: the page went; the next one gets a picture at once.
    void Forget();
    Stats GetStats() const;

    // The JPEG of one picture (rows bottom first); empty when it cannot be compressed.
    static std::string Compress(int width, int height, std::span<const std::uint8_t> rgba, int quality = QUALITY);

private:
    void Run();

    struct Job {
        std::shared_ptr<PageConnection> page;
        int width = 0;
        int height = 0;
        std::shared_ptr<const std::vector<std::uint8_t>> pixels;
    };

    // Main-thread state. The last picture sent is shared with the compressing thread.
    std::shared_ptr<const std::vector<std::uint8_t>> last_;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    std::uint64_t lastSerial_ = 0;

    // Shared with the thread that hears the page.
    std::atomic<bool> inFlight_{false};
    std::atomic<std::uint64_t> inFlightSerial_{0};
    std::atomic<std::int64_t> sentAtNs_{0};
    mutable std::mutex statsMutex_;
    Stats stats_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::unique_ptr<Job> job_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace viewkit
