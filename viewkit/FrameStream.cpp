/*
 * Hands pictures to a page while a worker thread does the JPEG work. Present filters and copies
 * the pixels, marks the frame as in flight and leaves a Job in the single slot job_; Run takes it
 * out, then compresses and sends it without holding the lock. Shown, or the time-out tested in
 * Wants, opens the way for the next frame. The in-flight fields are atomics because Shown may run
 * on another thread than Present.
 */
#include "viewkit/FrameStream.h"

#include "engine/Log.h"

#include <cstring>
#include <turbojpeg.h>

namespace viewkit {

// thread_ is the last member declared, so the mutex, condition variable and job slot exist before
// Run starts.
FrameStream::FrameStream() : thread_([this] { Run(); }) {}

FrameStream::~FrameStream()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, or Run could test its predicate, miss the change and sleep through
        // the notification. A job still in the slot is dropped.
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

namespace {
std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

bool FrameStream::Wants(std::uint64_t linkSerial) const
{
    if (linkSerial != lastSerial_) return true;
    return !inFlight_.load() ||
           NowNs() - sentAtNs_.load() > std::chrono::duration_cast<std::chrono::nanoseconds>(SHOWN_TIMEOUT).count();
}

bool FrameStream::Present(std::shared_ptr<PageConnection> page, std::uint64_t linkSerial, int width, int height,
                          std::span<const std::uint8_t> rgba)
{
    if (!page || width <= 0 || height <= 0) return false;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (rgba.size() < bytes || !Wants(linkSerial)) return false;
    const bool samePage = linkSerial == lastSerial_;
    // Equal pixels are skipped for the same page alone, since a new page has not been sent the
    // last picture.
    if (samePage && last_ && width == lastWidth_ && height == lastHeight_ &&
        std::memcmp(last_->data(), rgba.data(), bytes) == 0) {
        std::lock_guard lock(statsMutex_);
        ++stats_.unchanged;
        return false;
    }
    last_ = std::make_shared<const std::vector<std::uint8_t>>(rgba.begin(), rgba.begin() + static_cast<std::ptrdiff_t>(bytes));
    lastWidth_ = width;
    lastHeight_ = height;
    lastSerial_ = linkSerial;
    sentAtNs_.store(NowNs());
    inFlightSerial_.store(linkSerial);
    inFlight_.store(true);
    {
        std::lock_guard lock(statsMutex_);
        ++stats_.sent;
    }
    auto job = std::make_unique<Job>();
    job->page = std::move(page);
    job->width = width;
    job->height = height;
    job->pixels = last_;
    {
        std::lock_guard lock(mutex_);
        // After a time-out this may replace a job Run has not taken yet, so the older picture is
        // skipped.
        job_ = std::move(job);
    }
    wake_.notify_one();
    return true;
}

void FrameStream::Shown(std::uint64_t linkSerial)
{
    // The exchange keeps a repeated report from being counted twice; after Forget there is nothing
    // in flight and the report is ignored.
    if (inFlightSerial_.load() != linkSerial || !inFlight_.exchange(false)) return;
    std::lock_guard lock(statsMutex_);
    ++stats_.shown;
    stats_.lastDelayMs = static_cast<double>(NowNs() - sentAtNs_.load()) / 1e6;
}

void FrameStream::Forget()
{
    inFlight_.store(false);
    lastSerial_ = 0;
    last_.reset();
    lastWidth_ = lastHeight_ = 0;
}

FrameStream::Stats FrameStream::GetStats() const
{
    std::lock_guard lock(statsMutex_);
    return stats_;
}

std::string FrameStream::Compress(int width, int height, std::span<const std::uint8_t> rgba, int quality)
{
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return {};
    }
    tjhandle handle = tjInitCompress();
    if (!handle) return {};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::string jpeg;
    // RGBX makes the encoder ignore the fourth byte, and a row takes width * 4 bytes, so a 2 x 2
    // picture needs 16. The library allocates out, which is why tjFree releases it.
    if (tjCompress2(handle, rgba.data(), width, width * 4, height, TJPF_RGBX, &out, &size, TJSAMP_420, quality,
                    TJFLAG_BOTTOMUP | TJFLAG_FASTDCT) == 0) {
        jpeg.assign(reinterpret_cast<const char*>(out), size);
    } else {
        engine::Log::Warning(std::string("viewkit: a frame could not be compressed: ") + tjGetErrorStr2(handle));
    }
    tjFree(out);
    tjDestroy(handle);
    return jpeg;
}

void FrameStream::Run()
{
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || job_; });
            if (stop_) return;
            job = std::move(job_);
        }
        std::string jpeg = Compress(job->width, job->height, *job->pixels);
        if (!jpeg.empty()) job->page->SendBinary(std::move(jpeg));
    }
}

} // namespace viewkit
