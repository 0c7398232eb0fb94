/*
 * Queues pixel copies from render textures and hands each picture to its callback later. Start
 * opens a device ticket and appends it to pending; CompleteOldest takes tickets from the front,
 * which keeps the callbacks in request order. A device that gives no ticket is read on the spot,
 * after the queue is emptied.
 */
#include "engine/PixelReadback.h"

#include "engine/Log.h"
#include "engine/ReadbackPixels.h"
#include "engine/RenderBackend.h"
#include "engine/Texture.h"

#include <algorithm>
#include <vector>

namespace engine {

// A depth of 0 becomes 1 and 20 becomes 8; with at least 1, the loop in Start can always make
// room.
PixelReadback::PixelReadback(int depth_) : depth(std::clamp(depth_, 1, 8)) {}

PixelReadback::~PixelReadback() {
    // Each ticket is still ended, with no callback, so nobody is called from here.
    for (const Pending& p : pending) detail::Device().EndReadPixels(p.ticket, nullptr);
}

void PixelReadback::CompleteOldest() {
    // Taken out of the queue before its callback runs, so a callback that calls Request or Flush
    // does not meet the same ticket again.
    Pending oldest = std::move(pending.front());
    pending.pop_front();
    bool ok = false;
    if (oldest.keeper) {
        std::unique_ptr<ReadbackPixels> kept = detail::Device().KeepReadPixels(oldest.ticket);
        ok = kept != nullptr;
        if (ok) oldest.keeper(std::move(kept), oldest.width, oldest.height);
    } else {
        ok = detail::Device().EndReadPixels(oldest.ticket, [&](std::span<const std::uint8_t> rgba) {
            if (oldest.consumer) oldest.consumer(rgba, oldest.width, oldest.height);
        });
    }
    // The request returned true long before, so a lost picture shows up only in the log; its
    // callback is not called.
    if (!ok) Log::Error("A picture read back from the device was lost.");
}

bool PixelReadback::Request(RenderTexture& source, Consumer consumer) { return Start(source, std::move(consumer), nullptr); }

bool PixelReadback::RequestKept(RenderTexture& source, Keeper keeper) { return Start(source, nullptr, std::move(keeper)); }

bool PixelReadback::Start(RenderTexture& source, Consumer consumer, Keeper keeper) {
    // The size is fixed now and travels with the ticket to the callback.
    const detail::PixelRect rect{0, 0, source.Width(), source.Height()};
    while (static_cast<int>(pending.size()) >= depth) CompleteOldest();
    const std::uint64_t ticket = detail::Device().BeginReadPixels(&source, rect);
    if (ticket != 0) {
        pending.push_back(Pending{ticket, rect.width, rect.height, std::move(consumer), std::move(keeper)});
        // A device that copied at once (a software rasteriser) hands the picture over while it is
        // still in the caches.
        while (!pending.empty() && detail::Device().ReadLanded(pending.front().ticket)) CompleteOldest();
        return true;
    }
    // This device reads at once: what is in flight goes first, to keep the order.
    Flush();
    std::vector<std::uint8_t> rgba;
    if (!detail::Device().ReadPixels(&source, rect, rgba)) return false;
    // The bytes are moved into an object the keeper owns, while a consumer only borrows the local
    // buffer.
    if (keeper) {
        keeper(std::make_unique<ReadbackPixels>(std::move(rgba)), rect.width, rect.height);
    } else if (consumer) {
        consumer(rgba, rect.width, rect.height);
    }
    return true;
}

void PixelReadback::Flush() {
    while (!pending.empty()) CompleteOldest();
}

} // namespace engine
