#include "engine/PixelReadback.h"

#include "engine/Log.h"
#include "engine/RenderBackend.h"
#include "engine/Texture.h"

#include <algorithm>
#include <vector>

namespace engine {

PixelReadback::PixelReadback(int depth_) : depth(std::clamp(depth_, 1, 8)) {}

PixelReadback::~PixelReadback() {
    for (const Pending& p : pending) detail::Device().EndReadPixels(p.ticket, nullptr);
}

void PixelReadback::CompleteOldest() {
    Pending oldest = std::move(pending.front());
    pending.pop_front();
    const bool ok = detail::Device().EndReadPixels(oldest.ticket, [&](std::span<const std::uint8_t> rgba) {
        if (oldest.consumer) oldest.consumer(rgba, oldest.width, oldest.height);
    });
    if (!ok) Log::Error("A picture read back from the device was lost.");
}

bool PixelReadback::Request(RenderTexture& source, Consumer consumer) {
    const detail::PixelRect rect{0, 0, source.Width(), source.Height()};
    while (static_cast<int>(pending.size()) >= depth) CompleteOldest();
    const std::uint64_t ticket = detail::Device().BeginReadPixels(&source, rect);
    if (ticket != 0) {
        pending.push_back(Pending{ticket, rect.width, rect.height, std::move(consumer)});
        // A device that copied at once (a software rasteriser) hands the picture over while it is
        // still in the caches.
        while (!pending.empty() && detail::Device().ReadLanded(pending.front().ticket)) CompleteOldest();
        return true;
    }
    // This device reads at once: what is in flight goes first, to keep the order.
    Flush();
    std::vector<std::uint8_t> rgba;
    if (!detail::Device().ReadPixels(&source, rect, rgba)) return false;
    if (consumer) consumer(rgba, rect.width, rect.height);
    return true;
}

void PixelReadback::Flush() {
    while (!pending.empty()) CompleteOldest();
}

} // namespace engine
