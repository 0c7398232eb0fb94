// PVRTC 4 bits per pixel: the block layout against hand-made bytes, the Morton order, and pictures
// through the encoder and back through the decoder at every quality.
#include "contentfile/PvrtcCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Q = PVRTCCompressionQuality;

// Builds pixels row by row, four channel bytes each, in the order the callback gives them. Values
// must lie in 0 to 255, as the cast would wrap others.
Bytes Picture(int w, int h, const std::function<std::array<int, 4>(int, int)>& at) {
    Bytes out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c : at(x, y)) out.push_back(static_cast<std::uint8_t>(c));
        }
    }
    return out;
}

// Averages over channel bytes, not pixels. b must be at least as long as a, and a must not be
// empty, or the division is 0 / 0.
double MeanSquaredError(const Bytes& a, const Bytes& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return sum / static_cast<double>(a.size());
}

// Signal-to-noise ratio in decibels, where higher is better: a mean squared error of 1 gives about
// 48.1. Equal pictures would divide by zero, so they count as 99.
double Psnr(const Bytes& a, const Bytes& b) {
    const double mse = MeanSquaredError(a, b);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Encodes and decodes one level. The premultiplied flag goes to both calls, as the decoder is told
// it separately and must match the encoder.
Bytes RoundTrip(const Bytes& src, int w, int h, Q quality, bool premultiplied = false, bool dither = false) {
    PvrtcCodec::Options options;
    options.quality = quality;
    options.premultiplied = premultiplied;
    options.dither = dither;
    const Bytes encoded = PvrtcCodec::Encode(src, w, h, options);
    EXPECT_EQ(encoded.size(), PvrtcCodec::LevelSize(w, h));
    return PvrtcCodec::Decode(encoded, w, h, premultiplied);
}

// One 8 x 8 level, four blocks, each: weights word, then colour word (B high, A and the mode low).
Bytes Level(std::uint32_t weights, std::uint32_t colour) {
    Bytes out;
    for (int block = 0; block < 4; ++block) {
        // Each word is laid down lowest byte first: 0xFFFFFFFE becomes FE FF FF FF.
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(weights >> (8 * k)));
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(colour >> (8 * k)));
    }
    return out;
}

TEST(PvrtcCodec, HandMadeBlocksDecodeToTheirColoursAndWeights) {
    // A opaque red (5:5:4), B opaque blue (5:5:5).
    const std::uint32_t redBlue = (0x8000u | 31u) << 16 | (0x8000u | 31u << 10);
    struct Case {
        const char* name;
        std::uint32_t weights, colour;
        std::array<int, 4> pixel;
    };
    // A weights word holds 16 two-bit weights, so 0x55555555 sets each to 1 and 0xAAAAAAAA each to
    // 2. Weight 1 of red and blue gives 255 * 5 / 8 = 159.4 and 255 * 3 / 8 = 95.6, hence 159 and
    // 96. The translucent alpha 3 is read as 6 of 15, which is 102. In the punch-through case the
    // colours mix half and half, and alpha drops to 0.
    const Case cases[] = {
        {"weight 0 is colour A", 0x00000000u, redBlue, {255, 0, 0, 255}},
        {"weight 3 is colour B", 0xFFFFFFFFu, redBlue, {0, 0, 255, 255}},
        {"weight 1 is 3/8 of B", 0x55555555u, redBlue, {159, 0, 96, 255}},
        {"weight 2 is 5/8 of B", 0xAAAAAAAAu, redBlue, {96, 0, 159, 255}},
        // Translucent A: alpha 3 bits (read as 4 with a zero low bit), 4:4:3; B translucent 4:4:4.
        {"translucent colours", 0x00000000u, (7u << 12 | 15u << 8) << 16 | (3u << 12 | 15u << 4), {0, 255, 0, 102}},
        // The mode bit: weight 2 of a punch-through block is transparent.
        {"punch-through", 0xAAAAAAAAu, redBlue | 1u, {128, 0, 128, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four blocks are alike, so blending with neighbouring blocks changes nothing and each
        // pixel can be held to the same value.
        const Bytes pixels = PvrtcCodec::Decode(Level(c.weights, c.colour), 8, 8, false);
        ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            EXPECT_EQ((std::array<int, 4>{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]}), c.pixel) << "pixel " << i / 4;
        }
    }
}

TEST(PvrtcCodec, AFlatPictureEncodesToTheExpectedBytes) {
    const Bytes white(8 * 8 * 4, 255);
    const Bytes encoded = PvrtcCodec::Encode(white, 8, 8, {});
    // Both colours are opaque white and the weights are 0. The last bit of the colour word is the
    // mode bit, which stays clear: hence E and not F.
    EXPECT_EQ(encoded, Level(0x00000000u, 0xFFFFFFFEu));
    EXPECT_EQ(PvrtcCodec::Decode(encoded, 8, 8, false), white);
}

TEST(PvrtcCodec, BlocksLieInMortonOrder) {
    struct Case {
        int x, y, bw, bh;
        std::size_t index;
    };
    // The bits of y and x are interleaved with y lowest: x = 2, y = 0 in 4 x 4 gives binary 1000,
    // so 8. In an oblong grid only the bits that fit the shorter side are interleaved, and the
    // rest of the longer side goes on top: the same block in 4 x 2 gives 4.
    const Case cases[] = {{0, 0, 4, 4, 0}, {0, 1, 4, 4, 1}, {1, 0, 4, 4, 2}, {1, 1, 4, 4, 3}, {2, 0, 4, 4, 8},
                          {3, 3, 4, 4, 15}, {2, 0, 4, 2, 4}, {3, 1, 4, 2, 7}, {0, 2, 2, 4, 4}, {1, 3, 2, 4, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(PvrtcCodec::MortonIndex(c.x, c.y, c.bw, c.bh), c.index) << c.x << "," << c.y << " of " << c.bw << "x" << c.bh;
    }
}

struct PictureCase {
    const char* name;
    int w, h;
    std::function<std::array<int, 4>(int, int)> at;
    // The lowest ratio in decibels accepted at any quality, set for each picture by how well the
    // format can hold it.
    double minPsnr;
};

// A smooth wave that repeats across the picture: PVRTC wraps at the edges, so tiling pictures are
// what it keeps best.
int Wave(int i, int period, int amplitude) {
    // Swings around 128, so an amplitude of up to 127 stays within a byte: 120 gives 8 to 248.
    return 128 + static_cast<int>(std::lround(amplitude * std::sin(6.283185307179586 * i / period)));
}

// The side lengths are powers of two, as the encoder demands. The cases cover a single colour,
// smooth ramps, changing alpha, an oblong picture, one smaller than 8 x 8 and hard edges.
std::vector<PictureCase> Pictures() {
    return {
        {"flat", 16, 16, [](int, int) { return std::array<int, 4>{40, 120, 200, 255}; }, 40.0},
        {"waves", 64, 64, [](int x, int y) { return std::array<int, 4>{Wave(x, 64, 120), Wave(y, 64, 100), 128, 255}; }, 34.0},
        {"soft alpha", 32, 32, [](int x, int y) { return std::array<int, 4>{200, 100, 50, Wave(x + y, 32, 120)}; }, 30.0},
        {"wide", 64, 16, [](int x, int y) { return std::array<int, 4>{Wave(x, 64, 110), Wave(y, 16, 60), Wave(x, 32, 50), 255}; }, 30.0},
        {"tiny", 4, 2, [](int x, int y) { return std::array<int, 4>{x * 60, y * 100, 90, 255}; }, 18.0},
        // Sharp edges are what the format keeps worst: only that it is not lost entirely.
        {"checks", 32, 32, [](int x, int y) { return ((x / 4 + y / 4) % 2) ? std::array<int, 4>{255, 255, 255, 255}
                                                                             : std::array<int, 4>{0, 0, 0, 255}; }, 8.0},
    };
}

TEST(PvrtcCodec, PicturesSurviveTheRoundTripAtEveryQuality) {
    for (const PictureCase& p : Pictures()) {
        const Bytes src = Picture(p.w, p.h, p.at);
        // Large enough for the first quality to pass; it starts afresh for each picture, as errors
        // of different pictures can't be compared.
        double previous = 1e9;
        // eNumPVRTCModes is the number of modes, not a mode, so the loop stops before it. The
        // modes must stay numbered from fastest to best for the comparison below.
        for (int q = 0; q < static_cast<int>(Q::eNumPVRTCModes); ++q) {
            SCOPED_TRACE(std::string(p.name) + " quality " + std::to_string(q));
            const Bytes back = RoundTrip(src, p.w, p.h, static_cast<Q>(q));
            ASSERT_EQ(back.size(), src.size());
            const double mse = MeanSquaredError(src, back);
            EXPECT_GE(Psnr(src, back), p.minPsnr);
            // Each mode refines further than the one before, never worse (levels under 8 x 8 are
            // encoded as a repeated 8 x 8, so only their whole is refined).
            if (p.w >= 8 && p.h >= 8) {
                EXPECT_LE(mse, previous + 1e-9);
            }
            previous = mse;
        }
    }
}

TEST(PvrtcCodec, BetterQualityLowersTheErrorOfADetailedPicture) {
    // The fixed seed gives the same numbers in each run, so the comparison can't pass or fail by
    // chance.
    std::mt19937 random(7);
    // The picture is built once and used for both qualities, since another call would draw new
    // random numbers.
    const Bytes noise = Picture(32, 32, [&](int x, int y) {
        const int base = (x * 7 + y * 3) % 256;
        return std::array<int, 4>{base, (base + static_cast<int>(random() % 64)) % 256, 255 - base, 255};
    });
    const double fastest = MeanSquaredError(noise, RoundTrip(noise, 32, 32, Q::ePVRTCFastest));
    const double best = MeanSquaredError(noise, RoundTrip(noise, 32, 32, Q::ePVRTCBest));
    // Best must bring the error down by more than a tenth, a stronger demand than being no worse.
    EXPECT_LT(best, fastest * 0.9);
}

TEST(PvrtcCodec, PremultipliedAndDitheredEncodings) {
    const Bytes halfRed = Picture(16, 16, [](int, int) { return std::array<int, 4>{255, 0, 0, 119}; });
    const Bytes back = RoundTrip(halfRed, 16, 16, Q::ePVRTCNormal, /*premultiplied=*/true);
    // Red has to come back near 255: if it were left multiplied by alpha it would be about 119,
    // far outside the 20 allowed.
    for (std::size_t i = 0; i < back.size(); i += 4) {
        EXPECT_NEAR(back[i], 255, 20);
        EXPECT_NEAR(back[i + 3], 119, 10);
    }
    const Bytes ramp = Picture(64, 8, [](int x, int) { return std::array<int, 4>{x, x, x, 255}; });
    PvrtcCodec::Options plain, dithered;
    dithered.dither = true;
    // A ramp has values between the steps a block's colours can hold, so dithering has something
    // to change. The ratio below then bounds the noise it may add.
    EXPECT_NE(PvrtcCodec::Encode(ramp, 64, 8, plain), PvrtcCodec::Encode(ramp, 64, 8, dithered));
    EXPECT_GE(Psnr(ramp, RoundTrip(ramp, 64, 8, Q::ePVRTCNormal, false, true)), 30.0);
}

TEST(PvrtcCodec, WrongSizesAreRefused) {
    // The byte count fits 12 x 8, so only the side, which is no power of two, can be the reason.
    EXPECT_THROW(PvrtcCodec::Encode(Bytes(12 * 8 * 4), 12, 8, {}), std::invalid_argument);
    EXPECT_THROW(PvrtcCodec::Encode(Bytes(10), 8, 8, {}), std::invalid_argument);
    // One byte short of the 32 that an 8 x 8 level takes.
    EXPECT_THROW(PvrtcCodec::Decode(Bytes(31), 8, 8, false), std::invalid_argument);
    EXPECT_THROW(PvrtcCodec::Decode(Bytes(32), 0, 8, false), std::invalid_argument);
    // A level smaller than 8 x 8 still takes the four blocks of an 8 x 8 one, 8 bytes each. Above
    // that the size is w * h / 2: 64 * 16 / 2 = 512.
    EXPECT_EQ(PvrtcCodec::LevelSize(2, 2), 32u);
    EXPECT_EQ(PvrtcCodec::LevelSize(64, 16), 512u);
}

} // namespace
} // namespace qv
