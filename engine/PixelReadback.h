#pragma once
// Pictures read back from render textures a few frames late, so that drawing the next frame and
// copying this one overlap. Each Request starts a copy; once `depth` copies are in flight the
// oldest is handed to its consumer first. Copies that have landed already (and on a device that
// can only read at once, every picture) are handed over within their Request, while the bytes are
// still in the caches. Consumers are called in request order, on the main thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>

namespace engine {

class ReadbackPixels;
class RenderTexture;

class PixelReadback {
public:
    // RGBA bytes, rows bottom first, of the whole texture; valid during the call only.
    using Consumer = std::function<void(std::span<const std::uint8_t> rgba, int width, int height)>;
    // The picture itself, for as long as the keeper holds it (on any thread): no copy is made
    // where the device can lend its own.
    using Keeper = std::function<void(std::unique_ptr<ReadbackPixels> rgba, int width, int height)>;

    explicit PixelReadback(int depth = 2);
    // Reads still in flight are dropped (Flush first to keep them).
    ~PixelReadback();
    PixelReadback(const PixelReadback&) = delete;
    PixelReadback& operator=(const PixelReadback&) = delete;

    // False when the texture could not be read (nothing is handed over for it).
    bool Request(RenderTexture& source, Consumer consumer);
    bool RequestKept(RenderTexture& source, Keeper keeper);
    // Hands every read in flight over, oldest first.
    void Flush();
    int InFlight() const { return static_cast<int>(pending.size()); }
    int Depth() const { return depth; }

private:
    struct Pending {
        std::uint64_t ticket = 0;
        int width = 0;
        int height = 0;
        Consumer consumer;
        Keeper keeper;
    };
    bool Start(RenderTexture& source, Consumer consumer, Keeper keeper);
    void CompleteOldest();

    int depth;
    std::deque<Pending> pending;
};

} // namespace engine
