/*
 * Builds, patches and tints textures on the CPU, and adds small helpers for colours, mesh bounds
 * and vectors packed into bytes. The functions that make a picture take their target from
 * GraphicsMemoryPool, write its pixels and finish with Apply; the inserting and moving ones write
 * through LayIntoBlock, which cuts a block to what fits. Borrowed colour arrays go back to the
 * pool once their pixels are set. Results are raw pointers, and invalid input yields null or the
 * source texture, depending on the function.
 */
#include "characters/graphics/GraphicsHelp.h"

#include "characters/graphics/GraphicsMemoryPool.h"
#include "engine/Log.h"
#include "engine/Mathf.h"
#include "engine/Renderer.h"

#include <algorithm>
#include <cstdio>

namespace qv {
namespace {

constexpr int kSide = 256;
constexpr int kBand = 30;

// Passes on only the texture, not the wrapper that holds it; null when the pool gives no wrapper.
engine::Texture2D* PooledTexture(bool withAlpha, int side = kSide) {
    auto wrapper = GraphicsMemoryPool::GetTexture(side, side, withAlpha);
    return wrapper ? wrapper->TextureItem.get() : nullptr;
}

// Writes the first blockWidth x blockHeight colours of a run into a block, row by row, as far as
// the run and the texture reach.
void LayIntoBlock(engine::Texture2D& target, int x, int y, int blockWidth, int blockHeight, std::vector<engine::Color> run) {
    // A block of width 100 at x = 200 in a texture 256 wide is cut to 56.
    blockWidth = std::min(blockWidth, target.Width() - x);
    blockHeight = std::min(blockHeight, target.Height() - y);
    // A negative origin drops the whole block instead of clipping it. Past this line blockWidth is
    // above zero, which the division below relies on.
    if (x < 0 || y < 0 || blockWidth <= 0 || blockHeight <= 0) return;
    const std::size_t want = static_cast<std::size_t>(blockWidth) * static_cast<std::size_t>(blockHeight);
    if (run.size() < want) {
        // Only full rows are written: 1000 colours at width 256 give 3 rows, and the last 232
        // colours are dropped.
        blockHeight = static_cast<int>(run.size() / static_cast<std::size_t>(blockWidth));
        if (blockHeight == 0) return;
    }
    // Trims the run to exactly the block's size. It was passed by value, so the caller's colours
    // stay whole.
    run.resize(static_cast<std::size_t>(blockWidth) * static_cast<std::size_t>(blockHeight));
    target.SetPixels(x, y, blockWidth, blockHeight, run);
}

std::vector<engine::Color> BottomRows(const engine::Texture2D& texture, int rows) {
    return texture.GetPixels(0, 0, kSide, std::min(rows, texture.Height()));
}

bool SameSize(const engine::Texture2D& a, const engine::Texture2D& b) {
    return a.Width() == b.Width() && a.Height() == b.Height();
}

} // namespace

engine::Texture2D* GraphicsHelp::ConvertGradientToTexture(const engine::Gradient& gradient, int width, int height,
                                                          int bakeToHeight, int offsetStartHeight) {
    engine::Texture2D* texture = PooledTexture(false);
    auto colors = GraphicsMemoryPool::GetColorArray(kSide, kSide);
    if (!texture || !colors) return texture;
    // The inner max keeps the upper bound at 1 or more when height is zero or negative; std::clamp
    // is undefined if its bounds are reversed.
    bakeToHeight = std::clamp(bakeToHeight, 1, std::max(1, height));
    std::vector<engine::Color>& pixels = colors->ColorArrayItem;
    const auto& keys = gradient.colorKeys;
    // Paints one segment per pair of neighbouring keys, so a gradient with fewer than two keys
    // paints nothing. Writing k + 1 on the left avoids the wrap-around of size() - 1 on an empty
    // list.
    for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
        const int x0 = static_cast<int>(keys[k].time * static_cast<float>(width));
        const int x1 = static_cast<int>(keys[k + 1].time * static_cast<float>(width));
        for (int row = offsetStartHeight; row < offsetStartHeight + bakeToHeight && row < kSide; ++row) {
            if (row < 0) continue;
            // x1 is exclusive, so a column shared by two segments belongs to the later one. With
            // width 256, keys at 0 and 0.5 cover columns 0 to 127.
            for (int x = std::max(0, x0); x < x1 && x < kSide; ++x) {
                // Cannot divide by zero: the loop body runs only when x1 is greater than x0.
                // Column 32 of a segment from 0 to 128 gives 0.25.
                const float t = static_cast<float>(x - x0) / static_cast<float>(x1 - x0);
                pixels[static_cast<std::size_t>(row * kSide + x)] = engine::Color::LerpUnclamped(keys[k].color, keys[k + 1].color, t);
            }
        }
    }
    texture->SetPixels(pixels);
    texture->Apply(false);
    // Must follow SetPixels, because pixels is a reference into this array.
    GraphicsMemoryPool::ReleaseColorArray(colors);
    return texture;
}

engine::Texture2D* GraphicsHelp::InsertTextureIntoRange(const engine::Texture2D* firstTex, const engine::Texture2D* secondTex,
                                                        int offsetWidth, int offsetHeight) {
    if (!firstTex || !secondTex || !SameSize(*firstTex, *secondTex)) return nullptr;
    engine::Texture2D* texture = PooledTexture(false);
    if (!texture) return nullptr;
    LayIntoBlock(*texture, 0, 0, kSide, kBand, BottomRows(*firstTex, kBand));
    // The vertical offset counts from the top edge: height 256 with offsetHeight 30 starts at row
    // 226 and ends at the last row.
    LayIntoBlock(*texture, offsetWidth, firstTex->Height() - offsetHeight, firstTex->Width() - offsetWidth, offsetHeight,
                 BottomRows(*secondTex, offsetHeight));
    texture->Apply(false);
    return texture;
}

engine::Texture2D* GraphicsHelp::InsertTextureIntoRange(const engine::Texture2D* firstTex, const engine::Color& fillColor,
                                                        int offsetWidth, int offsetHeight, int pixelHeight) {
    if (!firstTex) return nullptr;
    engine::Texture2D* texture = PooledTexture(false);
    if (!texture) return nullptr;
    LayIntoBlock(*texture, 0, 0, kSide, kSide, firstTex->GetPixels(0, 0, kSide, kSide));
    const int blockWidth = firstTex->Width() - offsetWidth;
    // Keeps negative sizes away from the vector below, where the cast to size_t would turn them
    // into an enormous length.
    if (blockWidth > 0 && pixelHeight > 0) {
        LayIntoBlock(*texture, offsetWidth, offsetHeight, blockWidth, pixelHeight,
                     std::vector<engine::Color>(static_cast<std::size_t>(blockWidth) * static_cast<std::size_t>(pixelHeight), fillColor));
    }
    texture->Apply(false);
    return texture;
}

engine::Texture2D* GraphicsHelp::InsertTextureIntoRange(const engine::Texture2D* firstTex, const engine::Texture2D* secondTex,
                                                        int offsetWidth, int offsetHeight, int pixelHeight) {
    if (!firstTex || !secondTex || !SameSize(*firstTex, *secondTex)) return nullptr;
    engine::Texture2D* texture = PooledTexture(false);
    if (!texture) return nullptr;
    LayIntoBlock(*texture, 0, 0, kSide, kSide, firstTex->GetPixels(0, 0, kSide, kSide));
    // The run holds at most kBand rows, which limits the block too: with offsetWidth 0 on 256 x
    // 256 textures, a pixelHeight of 40 still writes 30 rows.
    LayIntoBlock(*texture, offsetWidth, offsetHeight, firstTex->Width() - offsetWidth, pixelHeight, BottomRows(*secondTex, kBand));
    texture->Apply(false);
    return texture;
}

void GraphicsHelp::MoveTextureInRange(engine::Texture2D* tex, int offsetWidth, int offsetHeight) {
    if (!tex) return;
    // The rows are copied out before anything is written, so source and target may overlap. Ten
    // rows are all there is to lay down: offsets 0 and 20 on a 256 x 256 texture fill rows 20 to
    // 29, and the source rows stay in place.
    LayIntoBlock(*tex, offsetWidth, offsetHeight, tex->Width() - offsetWidth, tex->Height() - offsetHeight, BottomRows(*tex, 10));
    tex->Apply(false);
}

const engine::Texture2D* GraphicsHelp::MultiplyTextureByGradient(const engine::Texture2D* texture, const engine::Gradient* gradient) {
    // Without a usable gradient the caller gets its own texture back, so the result is not
    // necessarily a pooled one.
    if (!texture || !gradient || gradient->colorKeys.empty()) return texture;
    auto colors = GraphicsMemoryPool::GetColorArray32(texture->Width(), texture->Height());
    if (!colors) return texture;
    engine::Texture2D* result = PooledTexture(true, texture->Width());
    if (!result) {
        GraphicsMemoryPool::ReleaseColorArray32(colors);
        return texture;
    }
    // Only the first two keys count, and their times are ignored; a single key gives one flat
    // colour.
    const engine::Color32 from(gradient->colorKeys.front().color);
    const engine::Color32 to(gradient->colorKeys.size() > 1 ? gradient->colorKeys[1].color : gradient->colorKeys.front().color);
    const std::vector<engine::Color32> source = texture->GetPixels32();
    std::vector<engine::Color32>& out = colors->ColorArrayItem;
    for (std::size_t i = 0; i < source.size() && i < out.size(); ++i) {
        // Fully transparent pixels lose their colour as well, so no gradient tint is left under
        // zero alpha.
        if (source[i].a == 0) {
            out[i] = engine::Color32(0, 0, 0, 0);
            continue;
        }
        // The source's blue channel is the blend factor: 51 gives 0.2, a fifth of the way to the
        // second colour. Alpha is taken from the source afterwards, replacing the blended one.
        engine::Color32 c = engine::Color32::Lerp(from, to, static_cast<float>(source[i].b) / 255.0f);
        c.a = source[i].a;
        out[i] = c;
    }
    result->SetPixels32(out);
    result->Apply(false);
    GraphicsMemoryPool::ReleaseColorArray32(colors);
    return result;
}

std::string GraphicsHelp::ColorToHex(const engine::Color32& color) {
    // Six digits and the terminator. Alpha is left out: (255, 128, 0) becomes FF8000.
    char text[7];
    std::snprintf(text, sizeof text, "%02X%02X%02X", color.r, color.g, color.b);
    return text;
}

// Alpha is not compared, so colours that differ only in opacity count as equal.
bool GraphicsHelp::IsApproximatelyColor(const engine::Color& lookup, const engine::Color& compare) {
    return engine::Mathf::Approximately(lookup.r, compare.r) && engine::Mathf::Approximately(lookup.g, compare.g) &&
           engine::Mathf::Approximately(lookup.b, compare.b);
}

engine::Bounds GraphicsHelp::CalculateBoundingBox(const engine::SkinnedMeshRenderer& renderer, const engine::Matrix4x4& transform) {
    const engine::Mesh* mesh = renderer.SharedMesh();
    // No mesh or no vertices gives a box of size zero at the origin, and front() below is never
    // called on an empty list.
    if (!mesh || mesh->Vertices().empty()) return engine::Bounds::FromCenterSize(engine::Vector3::Zero(), engine::Vector3::Zero());
    // From the first point: a box that starts at the origin would always hold it.
    engine::Vector3 lo = transform.MultiplyPoint(mesh->Vertices().front());
    engine::Vector3 hi = lo;
    for (const engine::Vector3& v : mesh->Vertices()) {
        // Transforming each vertex, rather than the corners of a finished box, keeps the result
        // tight when the matrix rotates.
        const engine::Vector3 p = transform.MultiplyPoint(v);
        lo = engine::Vector3::Min(lo, p);
        hi = engine::Vector3::Max(hi, p);
    }
    return engine::Bounds::FromCenterSize((lo + hi) * 0.5f, hi - lo);
}

bool GraphicsHelp::IsTextureReadable(const engine::Texture2D* texture) {
    // A null texture counts as unreadable and is logged in the same way.
    if (!texture || !texture->IsReadable()) {
        engine::Log::Debug("Texture is not readable");
        return false;
    }
    return true;
}

std::array<std::uint8_t, 12> GraphicsHelp::WriteVector3to32bit(const engine::Vector3& v) {
    std::array<std::uint8_t, 12> out{};
    const float parts[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i) {
        // Fixed point with 20000 steps per unit, cut toward zero and stored low byte first: 1.5
        // becomes 30000, bytes 30 75 00 00 in hex. The signed cast comes first because converting
        // a negative float straight to unsigned is undefined. Components must stay within about
        // ±107374 to fit 32 bits.
        const auto n = static_cast<std::uint32_t>(static_cast<std::int32_t>(parts[i] * 20000.0f));
        for (int b = 0; b < 4; ++b) out[static_cast<std::size_t>(i * 4 + b)] = static_cast<std::uint8_t>(n >> (8 * b));
    }
    return out;
}

engine::Vector3 GraphicsHelp::ReadVector3from32bit(std::span<const std::uint8_t> bytes) {
    // Too short an input reads as the zero vector, which a caller cannot tell from a stored zero;
    // bytes after the twelfth are ignored.
    if (bytes.size() < 12) return engine::Vector3::Zero();
    float parts[3];
    for (int i = 0; i < 3; ++i) {
        std::uint32_t n = 0;
        for (int b = 0; b < 4; ++b) n |= static_cast<std::uint32_t>(bytes[static_cast<std::size_t>(i * 4 + b)]) << (8 * b);
        // Going back through the signed type restores negative values, so a stored -20000 reads as
        // -1.
        parts[i] = static_cast<float>(static_cast<std::int32_t>(n)) / 20000.0f;
    }
    return {parts[0], parts[1], parts[2]};
}

} // namespace qv
