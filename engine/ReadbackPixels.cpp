/*
 * Keeps read-back bytes readable until destruction, which runs release if set; owned is declared
 * first so bytes views the moved-in vector.
 */
#include "engine/ReadbackPixels.h"

#include <utility>

namespace engine {

ReadbackPixels::ReadbackPixels(std::span<const std::uint8_t> bytes_, std::function<void()> release_)
    : bytes(bytes_), release(std::move(release_)) {}

ReadbackPixels::ReadbackPixels(std::vector<std::uint8_t> owned_) : owned(std::move(owned_)), bytes(owned) {}

ReadbackPixels::~ReadbackPixels() {
    if (release) release();
}

} // namespace engine
