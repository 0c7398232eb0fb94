/*
 * Converts a file of 16-bit little-endian samples into a file of 32-bit floats, even while the
 * first is still being written. Poll may be called repeatedly and converts what has been added;
 * Finish converts the rest, deletes the engine's file and returns the new path. The open
 * descriptors and a carried odd byte link one call to the next. The first failure is remembered
 * and makes later conversions do nothing.
 */
#include "speech/EngineSampleConverter.h"

#include "engine/Guid.h"
#include "engine/Log.h"
#include "host/files/FilePaths.h"
#include "speech/FileRemover.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Large even blocks: a few system calls per line.
constexpr std::size_t kBlock = 64 * 1024;
// The engine speaks about a second of audio per millisecond; a voice effect following the
// converted file finishes sooner the less of it is left when the engine is done.
constexpr std::chrono::microseconds kPollInterval{200};

// A write may take only part of the data, so the loop continues from where it stopped. A signal
// interruption is retried, and a result of 0 counts as failure so the loop cannot spin.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

EngineSampleConverter::EngineSampleConverter(std::string enginePath, float gain)
    : enginePath_(std::move(enginePath)), gain_(gain), bytes_(kBlock + 1), floats_(kBlock / 2 + 1) {}

EngineSampleConverter::~EngineSampleConverter() {
    CloseFiles();
    // Without a completed Finish nobody has been given the output path, so the partial file is
    // removed here.
    if (!finished_ && !outPath_.empty()) {
        std::error_code ec;
        fs::remove(outPath_, ec);
    }
}

void EngineSampleConverter::CloseFiles() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
    // Closing can report a write error that earlier writes did not, so it counts as a failure of
    // the conversion.
    if (out_ >= 0 && ::close(out_) != 0) failed_ = true;
    out_ = -1;
}

void EngineSampleConverter::Fail(const std::string& why) {
    if (!failed_) engine::Log::Warning("CalyraAndroidTTS: " + why);
    failed_ = true;
    CloseFiles();
}

void EngineSampleConverter::ToFloats(const std::int16_t* samples, std::size_t count, float gain, float* out) {
    // With a gain of 0.7, 32767 becomes 0.7 and -32768 falls slightly below -0.7, since the
    // divisor is the positive limit.
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(samples[i]) / 32767.0f * gain;
}

void EngineSampleConverter::Poll() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPoll_ < kPollInterval) return;
    lastPoll_ = now;
    Convert();
}

void EngineSampleConverter::Convert() {
    if (failed_ || finished_ || enginePath_.empty()) return;
    if (in_ < 0) {
        in_ = ::open(enginePath_.c_str(), O_RDONLY | O_CLOEXEC);
        // in_ stays negative, so the next call tries to open the file again.
        if (in_ < 0) return; // not there yet
        struct stat status {};
        if (::fstat(in_, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(in_);
            in_ = -1;
            return;
        }
        std::error_code ec;
        fs::create_directories(FilePaths::PersistentDataPath(), ec);
        outPath_ = (fs::path(FilePaths::PersistentDataPath()) / (engine::Guid::NewGuid().ToString() + ".raw")).string();
        out_ = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out_ < 0) {
            Fail("cannot convert " + enginePath_);
            return;
        }
    }
    for (;;) {
        // Reads in behind the carried byte, so a sample split between two reads is whole again.
        const ssize_t got = ::read(in_, bytes_.data() + carried_, kBlock);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            Fail("cannot read " + enginePath_);
            return;
        }
        // in_ stays open at its position, so the next call goes on with the bytes added since.
        if (got == 0) return; // all there is for now
        const std::size_t bytes = carried_ + static_cast<std::size_t>(got);
        const std::size_t pairs = bytes / 2;
        // A plain loop over whole samples, which the compiler turns into vector code.
        for (std::size_t i = 0; i < pairs; ++i) {
            const auto lo = static_cast<std::uint8_t>(bytes_[i * 2]);
            const auto hi = static_cast<std::uint8_t>(bytes_[i * 2 + 1]);
            // Built from single bytes, so the host's byte order does not matter: 0x34, 0x12 gives
            // 4660. Going through the unsigned type makes 0xFF, 0xFF come out as -1.
            const auto s = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
            floats_[i] = static_cast<float>(s) / 32767.0f * gain_;
        }
        // The output is little-endian on any host, so a big-endian one swaps the bytes of the
        // floats.
        if constexpr (std::endian::native != std::endian::little) {
            for (std::size_t i = 0; i < pairs; ++i) {
                floats_[i] = std::bit_cast<float>(__builtin_bswap32(std::bit_cast<std::uint32_t>(floats_[i])));
            }
        }
        if (!WriteAll(out_, reinterpret_cast<const char*>(floats_.data()), pairs * sizeof(float))) {
            Fail("cannot write " + outPath_);
            return;
        }
        // Five bytes make two samples, and the fifth byte moves to the front for the next read. An
        // odd byte at the very end of the file is not converted.
        carried_ = bytes % 2;
        if (carried_ != 0) bytes_[0] = bytes_[bytes - 1];
    }
}

std::string EngineSampleConverter::Finish() {
    if (finished_) return {};
    // An engine that failed has removed its file, perhaps after part of the line was converted.
    std::error_code ec;
    if (!enginePath_.empty() && !fs::is_regular_file(enginePath_, ec)) {
        CloseFiles();
        finished_ = true;
        if (!outPath_.empty()) fs::remove(outPath_, ec);
        return {};
    }
    Convert();
    // Taken before CloseFiles resets in_. The check of failed_ is needed because Fail has already
    // closed the input by then.
    const bool sawEngineFile = in_ >= 0 || failed_;
    CloseFiles();
    finished_ = true;
    if (sawEngineFile) FileRemover::Remove(enginePath_);
    // failed_ is read after CloseFiles, so an error on closing the output also discards the file.
    // Otherwise the file passes to the caller, and the destructor leaves it alone.
    if (!sawEngineFile || failed_) {
        if (!outPath_.empty()) fs::remove(outPath_, ec);
        return {};
    }
    return outPath_;
}

} // namespace qv
