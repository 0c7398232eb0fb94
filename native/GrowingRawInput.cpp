/*
 * Feeds a libsox effect chain with float samples that are still arriving, either from a growing
 * file or from a vector filled by Append. Drain calls Read on the reading thread; Read polls the
 * file or hands over to ReadMemory, which sleeps on the condition variable. The mutex guards the
 * two end flags and the samples in memory, while the byte buffer and the carried count belong to
 * the reader alone. Bind has to run before the chain flows, since Drain follows the pointer it
 * stores.
 */
#include "native/GrowingRawInput.h"

#include "engine/Log.h"

#include <sox.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <type_traits>
#include <unistd.h>

namespace native {
namespace {

// Drain passes libsox's buffer and clip counter straight to Read, which only compiles while these
// types are identical.
static_assert(std::is_same_v<sox_sample_t, std::int32_t>);
static_assert(std::is_same_v<sox_uint64_t, std::uint64_t>);

// How long the reader sleeps when it has caught up with the writer; a completion wakes it at once.
constexpr std::chrono::microseconds kCatchUpWait{300};

struct Priv {
    GrowingRawInput* input;
};

int Drain(sox_effect_t* effp, sox_sample_t* obuf, size_t* osamp) {
    auto& p = *static_cast<Priv*>(effp->priv);
    *osamp = p.input->Read(obuf, *osamp, effp->out_signal.channels, effp->clips);
    return *osamp > 0 ? SOX_SUCCESS : SOX_EOF;
}

} // namespace

GrowingRawInput::GrowingRawInput(int fd) : fd_(fd) {}

GrowingRawInput::GrowingRawInput() : fd_(-1), memory_(true) {}

void GrowingRawInput::Append(const float* samples, std::size_t count) {
    if (count == 0) return;
    {
        std::lock_guard lock(mutex_);
        if (complete_ || cancelled_) return;
        appended_.insert(appended_.end(), samples, samples + count);
    }
    wake_.notify_all();
}

std::size_t GrowingRawInput::ReadMemory(std::int32_t* out, std::size_t wanted, std::size_t channels,
                                        std::uint64_t& clips) {
    if (wanted < channels) return 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (cancelled_) return 0;
        const std::size_t ready = appended_.size() - appendedAt_;
        const std::size_t frames = std::min(ready, wanted) / channels;
        if (frames > 0) {
            const std::size_t count = frames * channels;
            SOX_SAMPLE_LOCALS;
            const float* in = appended_.data() + appendedAt_;
            for (std::size_t i = 0; i < count; ++i) out[i] = SOX_FLOAT_32BIT_TO_SAMPLE(in[i], clips);
            appendedAt_ += count;
            // Read samples are dropped once they are most of what is held.
            if (appendedAt_ > 65536 && appendedAt_ * 2 > appended_.size()) {
                // At 70000 read of 100000 held, 140000 exceeds 100000, so the 30000 unread samples
                // move to the front. Needing both conditions keeps this copying rare.
                appended_.erase(appended_.begin(), appended_.begin() + static_cast<std::ptrdiff_t>(appendedAt_));
                appendedAt_ = 0;
            }
            return count;
        }
        if (complete_) return 0; // a partial frame at the end is dropped
        // The deadline is fixed when the wait starts: samples too few for a frame do not extend
        // it. The lock is released while waiting, so Append can get in.
        if (!wake_.wait_for(lock, kStallLimit, [&] {
                return cancelled_ || complete_ || appended_.size() - appendedAt_ >= channels;
            })) {
            engine::Log::Warning("soxwrapper: the input stalled");
            broken_ = true;
            return 0;
        }
    }
}

GrowingRawInput::~GrowingRawInput() {
    if (fd_ >= 0) ::close(fd_);
}

void GrowingRawInput::Complete() {
    {
        std::lock_guard lock(mutex_);
        complete_ = true;
    }
    wake_.notify_all();
}

void GrowingRawInput::Cancel() {
    {
        std::lock_guard lock(mutex_);
        // Cancelling ends the input at once and leaves unread samples behind, whereas Complete
        // lets the reader drain them.
        cancelled_ = true;
    }
    wake_.notify_all();
}

bool GrowingRawInput::Cancelled() {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

std::size_t GrowingRawInput::Read(std::int32_t* out, std::size_t wanted, std::size_t channels, std::uint64_t& clips) {
    if (channels == 0 || broken_) return 0;
    if (memory_) return ReadMemory(out, wanted - wanted % channels, channels, clips);
    const std::size_t frameBytes = channels * sizeof(float);
    wanted -= wanted % channels;
    if (wanted == 0) return 0;
    if (bytes_.size() < wanted * sizeof(float)) bytes_.resize(wanted * sizeof(float));
    auto lastProgress = std::chrono::steady_clock::now();
    for (;;) {
        // Complete before this read began: a read that finds nothing new is the end.
        bool completeBefore = false;
        {
            std::lock_guard lock(mutex_);
            if (cancelled_) return 0;
            // Sampled before the read: if it were taken afterwards, the writer could add its last
            // bytes and complete in between, and the empty read before them would pass for the
            // end.
            completeBefore = complete_;
        }
        // New bytes land behind the partial frame kept from the last pass. With a steady channel
        // count that remainder is shorter than one frame, and at least one frame is wanted, so the
        // requested size is above zero and a result of 0 means end of file.
        const ssize_t got = ::read(fd_, bytes_.data() + carried_, wanted * sizeof(float) - carried_);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            engine::Log::Warning("soxwrapper: reading the growing input failed");
            broken_ = true;
            return 0;
        }
        carried_ += static_cast<std::size_t>(got);
        const std::size_t frames = carried_ / frameBytes;
        if (frames > 0) {
            const std::size_t count = frames * channels;
            SOX_SAMPLE_LOCALS;
            for (std::size_t i = 0; i < count; ++i) {
                float f;
                std::memcpy(&f, bytes_.data() + i * sizeof(float), sizeof f);
                if constexpr (std::endian::native != std::endian::little) {
                    f = std::bit_cast<float>(__builtin_bswap32(std::bit_cast<std::uint32_t>(f)));
                }
                out[i] = SOX_FLOAT_32BIT_TO_SAMPLE(f, clips);
            }
            // For 2 channels a frame is 8 bytes: 21 bytes give 2 frames, 16 are used and 5 move to
            // the front.
            const std::size_t used = count * sizeof(float);
            carried_ -= used;
            if (carried_ > 0) std::memmove(bytes_.data(), bytes_.data() + used, carried_);
            return count;
        }
        if (got == 0 && completeBefore) return 0;
        const auto now = std::chrono::steady_clock::now();
        if (got > 0) lastProgress = now;
        if (now - lastProgress > kStallLimit) {
            engine::Log::Warning("soxwrapper: the growing input stalled");
            broken_ = true;
            return 0;
        }
        std::unique_lock lock(mutex_);
        // Growth of the file notifies nobody, so this short timeout is the polling interval.
        wake_.wait_for(lock, kCatchUpWait, [this] { return complete_ || cancelled_; });
    }
}

const sox_effect_handler_t* GrowingRawInput::Effect() {
    static const sox_effect_handler_t handler = {
        "input", nullptr, SOX_EFF_MCHAN | SOX_EFF_MODIFY, nullptr, nullptr, nullptr, Drain, nullptr, nullptr,
        sizeof(Priv),
    };
    return &handler;
}

// The effect holds a bare pointer, so the input must outlive the chain's use of it.
void GrowingRawInput::Bind(sox_effect_t* effect, GrowingRawInput* input) { static_cast<Priv*>(effect->priv)->input = input; }

} // namespace native
