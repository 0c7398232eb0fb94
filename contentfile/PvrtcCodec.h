#pragma once
// PVRTC 4 bits per pixel, RGBA: each 4 x 4 block holds two colours (A in 4:4:3 + 3-bit alpha or 5:5:4
// opaque, B in 4:4:4 + 3-bit alpha or 5:5:5 opaque) and a 2-bit weight per pixel. A pixel's colour is
// its weight's mix of the two colours, each bilinearly upscaled from the four nearest block centres,
// wrapping at the edges. Blocks are stored in Morton order, 8 bytes each (weights first, then the
// colour word), little-endian. Levels smaller than 8 x 8 are stored as 8 x 8. Sides must be powers
// of two.
#include "contentfile/PVRTCCompressionQuality.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv {

class PvrtcCodec {
public:
    struct Options {
        PVRTCCompressionQuality quality = PVRTCCompressionQuality::ePVRTCNormal;
        // Colours are multiplied by their alpha before encoding.
        bool premultiplied = false;
        // A 4 x 4 ordered dither on the source, against banding on smooth gradients.
        bool dither = false;
    };

    static bool IsPowerOfTwo(int side) { return side > 0 && (side & (side - 1)) == 0; }
    // Bytes of one level: max(w, 8) * max(h, 8) / 2.
    static std::size_t LevelSize(int width, int height);

    // rgba: width x height pixels, 4 bytes each, rows top first. Throws std::invalid_argument for
    // a side that is not a power of two or a buffer of the wrong size.
    static std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> rgba, int width, int height,
                                            const Options& options);
    // The pixels as RGBA, rows top first; with premultiplied, colours are divided by their alpha.
    // Throws std::invalid_argument for a bad side or fewer bytes than the level needs.
    static std::vector<std::uint8_t> Decode(std::span<const std::uint8_t> data, int width, int height, bool premultiplied);

    // Block index of block (x, y) in a level of bw x bh blocks.
    static std::size_t MortonIndex(int x, int y, int bw, int bh);
};

} // namespace qv
