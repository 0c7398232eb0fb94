/*
 * Turns RGBA pixels into PVRTC blocks and back. Encode and Decode both work through a Level, which
 * holds the stored block colours, their expanded 8-bit copies and a weight index per pixel.
 * Encoding picks starting colours, then the best weight for every pixel, then tries small colour
 * steps and keeps those that lower the squared error. Decoding unpacks the blocks and evaluates
 * the same Pixel function, so the encoder measures its error on the pixels the decoder computes. A
 * change to a stored colour must be followed by Refresh, because Pixel reads the expanded copies.
 */
#include "contentfile/PvrtcCodec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace qv {
namespace {

// Share of colour B in eighths for weight indices 0 to 3; colour A gets the rest, so index 1 mixes
// 5/8 of A with 3/8 of B.
constexpr int kWeights[4] = {0, 3, 5, 8};
// Refinement passes per quality mode; each mode does every pass of the one before, and more.
constexpr int kPasses[5] = {0, 1, 2, 4, 8};
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

using Rgba = std::array<int, 4>;

// One block colour as stored: opaque or translucent, channels at their bit depth.
struct Stored {
    bool opaque = true;
    int r = 0, g = 0, b = 0, a = 7;
};

// Widens a channel to 8 bits by repeating its top bits in the low ones, so 0 stays 0 and the
// largest value becomes 255. The default case is 3 bits: 5 becomes 160 | 20 | 2 = 182.
int Expand(int v, int bits) {
    switch (bits) {
    case 5: return (v << 3) | (v >> 2);
    case 4: return (v << 4) | v;
    default: return (v << 5) | (v << 2) | (v >> 1);
    }
}

// Nearest value by linear scaling, not by dropping bits: 250 at 5 bits is 30.4, stored as 30,
// where 250 >> 3 would give 31.
int Quantize(int v, int bits) {
    const int top = (1 << bits) - 1;
    return std::clamp(static_cast<int>(std::lround(v * top / 255.0)), 0, top);
}

// Channel depths (r, g, b, a) of colour A (isB false) or B.
std::array<int, 4> Depths(bool opaque, bool isB) {
    // Colour A has one blue bit less than B because its lowest bit holds the block's mode. The
    // alpha depth is not used by the callers, which treat alpha separately.
    if (opaque) return {5, 5, isB ? 5 : 4, 0};
    return {4, 4, isB ? 4 : 3, 3};
}

Rgba ToRgba(const Stored& c, bool isB) {
    const auto d = Depths(c.opaque, isB);
    // Translucent alpha has three bits, read as a 4-bit value with a zero low bit.
    const int alpha = c.opaque ? 255 : Expand(c.a << 1, 4);
    return {Expand(c.r, d[0]), Expand(c.g, d[1]), Expand(c.b, d[2]), alpha};
}

Stored FromRgba(const Rgba& v, bool isB) {
    Stored c;
    // Translucent alpha steps are 34 apart and end at 238, so 247 is the first value nearer to 255
    // than to 238 and becomes opaque. Below that, alpha is divided by 34 and rounded: 128 gives
    // 3.76, stored as 4 and read back as 136.
    c.opaque = v[3] >= 247;
    const auto d = Depths(c.opaque, isB);
    c.r = Quantize(v[0], d[0]);
    c.g = Quantize(v[1], d[1]);
    c.b = Quantize(v[2], d[2]);
    c.a = c.opaque ? 7 : std::clamp(static_cast<int>(std::lround(v[3] * 7 / 238.0)), 0, 7);
    return c;
}

// Bit 15 marks an opaque colour. A translucent alpha is at most 7, so it fills bits 12 to 14 and
// leaves the mark clear.
std::uint16_t PackB(const Stored& c) {
    if (c.opaque) return static_cast<std::uint16_t>(0x8000 | c.r << 10 | c.g << 5 | c.b);
    return static_cast<std::uint16_t>(c.a << 12 | c.r << 8 | c.g << 4 | c.b);
}
// Bit 0 of colour A's half-word is the block's mode, left 0 (four blended weights).
std::uint16_t PackA(const Stored& c) {
    if (c.opaque) return static_cast<std::uint16_t>(0x8000 | c.r << 10 | c.g << 5 | c.b << 1);
    return static_cast<std::uint16_t>(c.a << 12 | c.r << 8 | c.g << 4 | c.b << 1);
}
Stored UnpackB(std::uint16_t w) {
    Stored c;
    c.opaque = (w & 0x8000) != 0;
    if (c.opaque) {
        c.r = (w >> 10) & 31, c.g = (w >> 5) & 31, c.b = w & 31;
    } else {
        c.a = (w >> 12) & 7, c.r = (w >> 8) & 15, c.g = (w >> 4) & 15, c.b = w & 15;
    }
    return c;
}
// Shifting blue right by one drops the mode bit, which Deserialize reads from the colour word
// itself.
Stored UnpackA(std::uint16_t w) {
    Stored c;
    c.opaque = (w & 0x8000) != 0;
    if (c.opaque) {
        c.r = (w >> 10) & 31, c.g = (w >> 5) & 31, c.b = (w >> 1) & 15;
    } else {
        c.a = (w >> 12) & 7, c.r = (w >> 8) & 15, c.g = (w >> 4) & 15, c.b = (w >> 1) & 7;
    }
    return c;
}

void CheckSide(int width, int height) {
    if (!PvrtcCodec::IsPowerOfTwo(width) || !PvrtcCodec::IsPowerOfTwo(height)) {
        throw std::invalid_argument("PVRTC sides must be powers of two, not " + std::to_string(width) + " x " +
                                    std::to_string(height));
    }
}

// A level as blocks: colours, modes and weights, and the upscaling between them.
class Level {
public:
    // Sides are raised to at least 8, giving two blocks or more each way. The 8 x 8 neighbourhood
    // walked by the encoder then meets no pixel twice when it wraps.
    Level(int width, int height) : w_(std::max(width, 8)), h_(std::max(height, 8)), bw_(w_ / 4), bh_(h_ / 4) {
        a_.resize(static_cast<std::size_t>(bw_) * bh_);
        b_ = a_;
        mode_.assign(a_.size(), false);
        mod_.assign(static_cast<std::size_t>(w_) * h_, 0);
        Refresh();
    }

    int W() const { return w_; }
    int H() const { return h_; }
    int BW() const { return bw_; }
    int BH() const { return bh_; }
    // Hands out the stored colour itself; after writing through it, call Refresh for that block or
    // Pixel keeps using the old expanded value.
    Stored& A(int bx, int by) { return a_[Block(bx, by)]; }
    Stored& B(int bx, int by) { return b_[Block(bx, by)]; }
    std::uint8_t& Mod(int x, int y) { return mod_[static_cast<std::size_t>(y) * w_ + x]; }

    void Refresh() {
        ea_.resize(a_.size());
        eb_.resize(b_.size());
        for (std::size_t i = 0; i < a_.size(); ++i) Refresh(i);
    }
    void Refresh(std::size_t i) {
        ea_[i] = ToRgba(a_[i], false);
        eb_[i] = ToRgba(b_[i], true);
    }
    std::size_t Block(int bx, int by) const { return static_cast<std::size_t>(by) * bw_ + bx; }

    // Colours A and B at pixel (x, y), times 16.
    void Upscaled(int x, int y, Rgba& a16, Rgba& b16) const {
        // Colour samples sit on pixel 2 of their block, hence the shift by 2; adding the full
        // width first keeps the sum positive so that / and % wrap. Pixel 2 gives block 0 with wx
        // 0, while pixel 0 gives the last block with wx 2, halfway to block 0.
        const int sx = x + bw_ * 4 - 2, sy = y + bh_ * 4 - 2;
        const int bx0 = (sx / 4) % bw_, by0 = (sy / 4) % bh_;
        const int bx1 = (bx0 + 1) % bw_, by1 = (by0 + 1) % bh_;
        const int wx = sx % 4, wy = sy % 4;
        const int w00 = (4 - wx) * (4 - wy), w10 = wx * (4 - wy), w01 = (4 - wx) * wy, w11 = wx * wy;
        const std::size_t i00 = Block(bx0, by0), i10 = Block(bx1, by0), i01 = Block(bx0, by1), i11 = Block(bx1, by1);
        for (int c = 0; c < 4; ++c) {
            a16[c] = ea_[i00][c] * w00 + ea_[i10][c] * w10 + ea_[i01][c] * w01 + ea_[i11][c] * w11;
            b16[c] = eb_[i00][c] * w00 + eb_[i10][c] * w10 + eb_[i01][c] * w01 + eb_[i11][c] * w11;
        }
    }

    // The decoded pixel for a weight index, in the block's mode.
    Rgba Pixel(int x, int y, int m) const {
        Rgba a16, b16;
        Upscaled(x, y, a16, b16);
        const bool punch = mode_[Block(x / 4, y / 4)];
        int weight = kWeights[m];
        // In this mode indices 1 and 2 both mean an even mix, and index 2 also clears alpha below.
        // Blocks get the mode from Deserialize; the encoder leaves it off.
        if (punch) weight = m == 0 ? 0 : m == 3 ? 8 : 4;
        Rgba out;
        // The sums carry a factor of 16 from the upscale and 8 from the weight, so 64 rounds the
        // division by 128. With A at 0 and B at 255 throughout, index 1 gives (4080 * 3 + 64) /
        // 128 = 96.
        for (int c = 0; c < 4; ++c) out[c] = (a16[c] * (8 - weight) + b16[c] * weight + 64) / 128;
        if (punch && m == 2) out[3] = 0;
        return out;
    }

    std::vector<std::uint8_t> Serialize() const {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(bw_) * bh_ * 8);
        for (int by = 0; by < bh_; ++by) {
            for (int bx = 0; bx < bw_; ++bx) {
                // Two bits per pixel, row by row from the low end: pixel (1, 2) of a block lands
                // at bit 2 * (2 * 4 + 1) = 18.
                std::uint32_t mod = 0;
                for (int py = 0; py < 4; ++py) {
                    for (int px = 0; px < 4; ++px) {
                        mod |= static_cast<std::uint32_t>(mod_[static_cast<std::size_t>(by * 4 + py) * w_ + bx * 4 + px])
                               << (2 * (py * 4 + px));
                    }
                }
                const std::size_t i = Block(bx, by);
                const std::uint32_t colour = static_cast<std::uint32_t>(PackB(b_[i])) << 16 |
                                             static_cast<std::uint32_t>(PackA(a_[i]) | (mode_[i] ? 1 : 0));
                std::uint8_t* p = out.data() + PvrtcCodec::MortonIndex(bx, by, bw_, bh_) * 8;
                for (int k = 0; k < 4; ++k) {
                    p[k] = static_cast<std::uint8_t>(mod >> (8 * k));
                    p[4 + k] = static_cast<std::uint8_t>(colour >> (8 * k));
                }
            }
        }
        return out;
    }

    void Deserialize(std::span<const std::uint8_t> data) {
        for (int by = 0; by < bh_; ++by) {
            for (int bx = 0; bx < bw_; ++bx) {
                const std::uint8_t* p = data.data() + PvrtcCodec::MortonIndex(bx, by, bw_, bh_) * 8;
                std::uint32_t mod = 0, colour = 0;
                for (int k = 0; k < 4; ++k) {
                    mod |= static_cast<std::uint32_t>(p[k]) << (8 * k);
                    colour |= static_cast<std::uint32_t>(p[4 + k]) << (8 * k);
                }
                const std::size_t i = Block(bx, by);
                a_[i] = UnpackA(static_cast<std::uint16_t>(colour & 0xFFFF));
                b_[i] = UnpackB(static_cast<std::uint16_t>(colour >> 16));
                mode_[i] = (colour & 1) != 0;
                for (int py = 0; py < 4; ++py) {
                    for (int px = 0; px < 4; ++px) {
                        mod_[static_cast<std::size_t>(by * 4 + py) * w_ + bx * 4 + px] =
                            static_cast<std::uint8_t>((mod >> (2 * (py * 4 + px))) & 3);
                    }
                }
            }
        }
        Refresh();
    }

private:
    int w_, h_, bw_, bh_;
    std::vector<Stored> a_, b_;
    std::vector<Rgba> ea_, eb_;
    std::vector<bool> mode_;
    std::vector<std::uint8_t> mod_;
};

// Squared difference over four channels, with alpha counting as much as a colour. The largest
// value is 4 * 255 * 255 = 260100, so the total of a 64-pixel region, about 16.6 million, fits an
// int.
int Error(const Rgba& x, const Rgba& y) {
    int e = 0;
    for (int c = 0; c < 4; ++c) e += (x[c] - y[c]) * (x[c] - y[c]);
    return e;
}

// Fits a Level to a source picture of the level's own size. It keeps a reference to the level,
// which must outlive it, and writes colours and weights straight into it.
class Encoder {
public:
    Encoder(std::vector<Rgba> source, Level& level) : src_(std::move(source)), level_(level) {}

    // Weights can be chosen once the starting colours exist, and Refine compares against those
    // weights, so the order is fixed. A pass that changes nothing ends the loop, as another would
    // repeat the same failed trials.
    void Run(int passes) {
        InitialColours();
        for (int y = 0; y < level_.H(); ++y) {
            for (int x = 0; x < level_.W(); ++x) BestWeight(x, y);
        }
        for (int pass = 0; pass < passes; ++pass) {
            bool improved = false;
            for (int by = 0; by < level_.BH(); ++by) {
                for (int bx = 0; bx < level_.BW(); ++bx) improved |= Refine(bx, by);
            }
            if (!improved) break;
        }
    }

private:
    const Rgba& Src(int x, int y) const { return src_[static_cast<std::size_t>(y) * level_.W() + x]; }

    // Each block's colours start at its mean, moved either way along the main axis of what the
    // upscaled means leave over in the block: smooth pictures need little more than the means.
    void InitialColours() {
        const int bw = level_.BW(), bh = level_.BH();
        std::vector<std::array<double, 4>> means(static_cast<std::size_t>(bw) * bh);
        for (int by = 0; by < bh; ++by) {
            for (int bx = 0; bx < bw; ++bx) {
                auto& mean = means[level_.Block(bx, by)];
                mean = {};
                for (int y = 0; y < 4; ++y) {
                    for (int x = 0; x < 4; ++x) {
                        for (int c = 0; c < 4; ++c) mean[c] += Src(bx * 4 + x, by * 4 + y)[c] / 16.0;
                    }
                }
            }
        }
        // The same wrapping interpolation as Level::Upscaled, on unrounded means and with weights
        // from 0 to 1; the two must agree on where block centres lie.
        auto upscaled = [&](int x, int y) {
            const int sx = x + bw * 4 - 2, sy = y + bh * 4 - 2;
            const int bx0 = (sx / 4) % bw, by0 = (sy / 4) % bh, bx1 = (bx0 + 1) % bw, by1 = (by0 + 1) % bh;
            const double wx = (sx % 4) / 4.0, wy = (sy % 4) / 4.0;
            std::array<double, 4> v{};
            for (int c = 0; c < 4; ++c) {
                v[c] = means[level_.Block(bx0, by0)][c] * (1 - wx) * (1 - wy) + means[level_.Block(bx1, by0)][c] * wx * (1 - wy) +
                       means[level_.Block(bx0, by1)][c] * (1 - wx) * wy + means[level_.Block(bx1, by1)][c] * wx * wy;
            }
            return v;
        };
        for (int by = 0; by < bh; ++by) {
            for (int bx = 0; bx < bw; ++bx) {
                std::array<std::array<double, 4>, 16> residual;
                std::array<double, 4> axis{};
                double largest = -1;
                for (int y = 0; y < 4; ++y) {
                    for (int x = 0; x < 4; ++x) {
                        const auto u = upscaled(bx * 4 + x, by * 4 + y);
                        auto& r = residual[static_cast<std::size_t>(y * 4 + x)];
                        double norm = 0;
                        for (int c = 0; c < 4; ++c) {
                            r[c] = Src(bx * 4 + x, by * 4 + y)[c] - u[c];
                            norm += r[c] * r[c];
                        }
                        if (norm > largest) largest = norm, axis = r;
                    }
                }
                // Power iteration: multiplying the axis by the sum of the residuals' outer
                // products turns it towards their greatest spread. The largest residual is the
                // starting guess, and a block with nothing left over skips this.
                for (int iteration = 0; iteration < 4 && largest > 1e-9; ++iteration) {
                    std::array<double, 4> next{};
                    for (const auto& r : residual) {
                        double t = 0;
                        for (int c = 0; c < 4; ++c) t += r[c] * axis[c];
                        for (int c = 0; c < 4; ++c) next[c] += t * r[c];
                    }
                    double length = 0;
                    for (double v : next) length += v * v;
                    if (length < 1e-9) break;
                    length = std::sqrt(length);
                    for (int c = 0; c < 4; ++c) axis[c] = next[c] / length;
                }
                double length = 0;
                for (double v : axis) length += v * v;
                length = std::sqrt(length);
                // Both ends start at 0, so the range includes the mean; a flat picture keeps lo
                // and hi at 0 and gives both colours the mean.
                double lo = 0, hi = 0;
                if (length > 1e-9) {
                    for (double& v : axis) v /= length;
                    for (const auto& r : residual) {
                        double t = 0;
                        for (int c = 0; c < 4; ++c) t += r[c] * axis[c];
                        lo = std::min(lo, t);
                        hi = std::max(hi, t);
                    }
                }
                const auto& mean = means[level_.Block(bx, by)];
                Rgba a, b;
                for (int c = 0; c < 4; ++c) {
                    a[c] = std::clamp(static_cast<int>(std::lround(mean[c] + axis[c] * lo)), 0, 255);
                    b[c] = std::clamp(static_cast<int>(std::lround(mean[c] + axis[c] * hi)), 0, 255);
                }
                level_.A(bx, by) = FromRgba(a, false);
                level_.B(bx, by) = FromRgba(b, true);
            }
        }
        level_.Refresh();
    }

    // Chooses the weight of one pixel; its error.
    int BestWeight(int x, int y) {
        int best = 0, bestError = 0;
        for (int m = 0; m < 4; ++m) {
            const int e = Error(level_.Pixel(x, y, m), Src(x, y));
            if (m == 0 || e < bestError) best = m, bestError = e;
        }
        level_.Mod(x, y) = static_cast<std::uint8_t>(best);
        return bestError;
    }

    // The pixels a block's colours reach: 8 x 8 around its centre, wrapping.
    int RegionError(int bx, int by, bool choose) {
        int total = 0;
        for (int dy = -2; dy < 6; ++dy) {
            for (int dx = -2; dx < 6; ++dx) {
                // Adding the size before % keeps the left and top overhang positive: block 0 with
                // dx = -2 in a 16-wide level maps to column 14.
                const int x = (bx * 4 + dx + level_.W()) % level_.W(), y = (by * 4 + dy + level_.H()) % level_.H();
                // Choosing overwrites the stored weights of the region, so a caller that may give
                // up has to save them first.
                if (choose) {
                    total += BestWeight(x, y);
                } else {
                    total += Error(level_.Pixel(x, y, level_.Mod(x, y)), Src(x, y));
                }
            }
        }
        return total;
    }

    // Tries one step up and down on every channel of both colours; keeps what lowers the error.
    bool Refine(int bx, int by) {
        bool improved = false;
        const std::size_t i = level_.Block(bx, by);
        int current = RegionError(bx, by, false);
        for (int which = 0; which < 2; ++which) {
            for (int channel = 0; channel < 4; ++channel) {
                for (int step : {-1, 1}) {
                    Stored& colour = which == 0 ? level_.A(bx, by) : level_.B(bx, by);
                    const Stored before = colour;
                    const auto depths = Depths(colour.opaque, which == 1);
                    int* value = channel == 0 ? &colour.r : channel == 1 ? &colour.g : channel == 2 ? &colour.b : &colour.a;
                    // An opaque colour gets a top of 0 while its alpha is 7, so both alpha steps
                    // are skipped. Refinement moves translucent alpha but does not switch a colour
                    // between opaque and translucent.
                    const int top = channel == 3 ? (colour.opaque ? 0 : 7) : (1 << depths[channel]) - 1;
                    if (*value + step < 0 || *value + step > top) continue;
                    std::vector<std::uint8_t> saved = SaveWeights(bx, by);
                    *value += step;
                    level_.Refresh(i);
                    // Weights are chosen again for the trial colour, since a step may pay off only
                    // with weights that suit it.
                    const int tried = RegionError(bx, by, true);
                    if (tried < current) {
                        current = tried;
                        improved = true;
                    } else {
                        // A rejected trial has touched three things, and all must go back: the
                        // stored colour, its expanded copy and the region's weights.
                        colour = before;
                        level_.Refresh(i);
                        RestoreWeights(bx, by, saved);
                    }
                }
            }
        }
        return improved;
    }

    // Walks the region in the same order as RestoreWeights, which relies on position alone to put
    // values back.
    std::vector<std::uint8_t> SaveWeights(int bx, int by) {
        std::vector<std::uint8_t> saved;
        saved.reserve(64);
        for (int dy = -2; dy < 6; ++dy) {
            for (int dx = -2; dx < 6; ++dx) {
                saved.push_back(level_.Mod((bx * 4 + dx + level_.W()) % level_.W(), (by * 4 + dy + level_.H()) % level_.H()));
            }
        }
        return saved;
    }
    void RestoreWeights(int bx, int by, const std::vector<std::uint8_t>& saved) {
        std::size_t k = 0;
        for (int dy = -2; dy < 6; ++dy) {
            for (int dx = -2; dx < 6; ++dx) {
                level_.Mod((bx * 4 + dx + level_.W()) % level_.W(), (by * 4 + dy + level_.H()) % level_.H()) = saved[k++];
            }
        }
    }

    std::vector<Rgba> src_;
    Level& level_;
};

} // namespace

// Four bits per pixel after raising small sides to 8: 16 x 4 counts as 16 x 8 and takes 64 bytes.
std::size_t PvrtcCodec::LevelSize(int width, int height) {
    return static_cast<std::size_t>(std::max(width, 8)) * static_cast<std::size_t>(std::max(height, 8)) / 2;
}

// Interleaves the low bits of both coordinates, y in the even and x in the odd positions, for as
// many bits as the shorter side has; what is left of the longer coordinate goes on top. Block (5,
// 2) of 8 x 4 gets 2 from x bit 0, 4 from y bit 1, and 5 / 4 = 1 shifted by 4, which is 16: index
// 22.
std::size_t PvrtcCodec::MortonIndex(int x, int y, int bw, int bh) {
    const int smaller = std::min(bw, bh);
    std::size_t index = 0;
    int shift = 0;
    for (int bit = 1; bit < smaller; bit <<= 1, shift += 2) {
        if (y & bit) index |= std::size_t{1} << shift;
        if (x & bit) index |= std::size_t{1} << (shift + 1);
    }
    const int rest = bw > bh ? x / smaller : y / smaller;
    return index | static_cast<std::size_t>(rest) << shift;
}

std::vector<std::uint8_t> PvrtcCodec::Encode(std::span<const std::uint8_t> rgba, int width, int height, const Options& options) {
    CheckSide(width, height);
    if (rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        throw std::invalid_argument("PVRTC source of " + std::to_string(rgba.size()) + " bytes for " + std::to_string(width) +
                                    " x " + std::to_string(height));
    }
    Level level(width, height);
    // Levels under 8 x 8 are stored as 8 x 8: the picture repeats, as the wrapping upscale expects.
    std::vector<Rgba> source(static_cast<std::size_t>(level.W()) * level.H());
    for (int y = 0; y < level.H(); ++y) {
        for (int x = 0; x < level.W(); ++x) {
            const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y % height) * width + x % width) * 4;
            Rgba v{p[0], p[1], p[2], p[3]};
            if (options.premultiplied) {
                for (int c = 0; c < 3; ++c) v[c] = (v[c] * v[3] + 127) / 255;
            }
            // Applied after the multiplication and to colour only, so alpha keeps its source
            // value. The table's 0 to 15 becomes an offset of -4 to 3.
            if (options.dither) {
                // Half a step of the 5-bit channels either way.
                const int offset = (kBayer[y & 3][x & 3] - 8) / 2;
                for (int c = 0; c < 3; ++c) v[c] = std::clamp(v[c] + offset, 0, 255);
            }
            source[static_cast<std::size_t>(y) * level.W() + x] = v;
        }
    }
    const int mode = std::clamp(static_cast<int>(options.quality), 0, 4);
    Encoder(std::move(source), level).Run(kPasses[mode]);
    return level.Serialize();
}

std::vector<std::uint8_t> PvrtcCodec::Decode(std::span<const std::uint8_t> data, int width, int height, bool premultiplied) {
    CheckSide(width, height);
    // A longer buffer is accepted and the surplus ignored. The test has to come before
    // Deserialize, which reads whole blocks by their Morton index.
    if (data.size() < LevelSize(width, height)) {
        throw std::invalid_argument("PVRTC level of " + std::to_string(width) + " x " + std::to_string(height) + " needs " +
                                    std::to_string(LevelSize(width, height)) + " bytes, not " + std::to_string(data.size()));
    }
    Level level(width, height);
    level.Deserialize(data);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    // Walks the requested size, so a level smaller than 8 x 8 yields its top left corner, where
    // the first copy of the repeated picture lies.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgba v = level.Pixel(x, y, level.Mod(x, y));
            if (premultiplied) {
                // Undoes the multiplication with rounding; alpha 0 has no colour to recover and
                // gives black. 100 at alpha 128 becomes (25500 + 64) / 128 = 199, and min catches
                // colours that exceed their alpha.
                for (int c = 0; c < 3; ++c) v[c] = v[3] == 0 ? 0 : std::min(255, (v[c] * 255 + v[3] / 2) / v[3]);
            }
            std::uint8_t* p = out.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            for (int c = 0; c < 4; ++c) p[c] = static_cast<std::uint8_t>(std::clamp(v[c], 0, 255));
        }
    }
    return out;
}

} // namespace qv
