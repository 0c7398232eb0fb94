#pragma once
// The bytes of a landed read-back (RGBA, rows bottom first), kept for as long as their holder
// wants them. A device that lends its own copy keeps that copy out of use until this is dropped,
// which may happen on any thread; otherwise the bytes are owned here.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace engine {

class ReadbackPixels {
public:
    // Lent bytes: release runs once, when this is dropped.
    ReadbackPixels(std::span<const std::uint8_t> bytes, std::function<void()> release);
    explicit ReadbackPixels(std::vector<std::uint8_t> owned);
    ~ReadbackPixels();
    ReadbackPixels(const ReadbackPixels&) = delete;
    ReadbackPixels& operator=(const ReadbackPixels&) = delete;

    std::span<const std::uint8_t> Bytes() const { return bytes; }

private:
    std::vector<std::uint8_t> owned;
    std::span<const std::uint8_t> bytes;
    std::function<void()> release;
};

} // namespace engine
