/*
 * Turns part textures and layout regions into the pixels, coordinates and slots an atlas bake
 * works with. ScaleUVsByRect and SlotOf both read a region as a square whose side is its height,
 * so mapped coordinates land inside the slot that was rendered; change one and the other must
 * follow. Dilate checks the shape and hands its own copy of the pixels to DilateJob on a worker,
 * which checks the size, runs DilatePixels and reports through onDone. CombineTextureAlphaMask
 * stands apart and exchanges textures with GraphicsMemoryPool.
 */
#include "characters/baking/TextureBakingUtilities.h"

#include "characters/graphics/GraphicsMemoryPool.h"
#include "engine/Texture.h"

#include <algorithm>

namespace qv {

// On success onDone runs on the worker, on refusal on the calling thread before this returns. The
// caller must join or detach a joinable result, since destroying a running std::thread ends the
// program.
std::thread TextureBakingUtilities::Dilate(Pixels sourcePixels, int width, int height, int size, int threshold,
                                           DilateDone onDone) {
    if (width != height) {
        if (onDone) onDone(std::nullopt);
        return {};
    }
    return std::thread([source = std::move(sourcePixels), width, height, size, threshold, onDone = std::move(onDone)] {
        DilateJob(source, width, height, size, static_cast<float>(threshold), onDone);
    });
}

void TextureBakingUtilities::DilateJob(const Pixels& source, int width, int height, int size, float threshold,
                                       const DilateDone& onDone) {
    // The signs are tested first because a negative int cast to size_t becomes a huge number. Nine
    // pixels announced as 4 x 4 fail here, as 16 is not 9.
    if (width < 0 || height < 0 ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) != source.size()) {
        if (onDone) onDone(std::nullopt);
        return;
    }
    Pixels out = DilatePixels(source, width, height, size, threshold);
    if (onDone) onDone(std::move(out));
}

TextureBakingUtilities::Pixels TextureBakingUtilities::DilatePixels(const Pixels& source, int width, int height, int size,
                                                                    float threshold) {
    // Results go to a separate buffer, so a pixel already filled never spreads its colour to later
    // ones.
    Pixels out(source.size());
    const int half = size / 2;
    // Rows and columns as the original walks them: r over the width, c over the height, index
    // r * width + c; on the square images it is given, that is row-major.
    for (int r = 0; r < width; ++r) {
        for (int c = 0; c < height; ++c) {
            const std::size_t index = static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(c);
            if (index >= source.size()) continue;
            const engine::Color32 p = source[index];
            if (static_cast<float>(p.a) >= threshold) {
                out[index] = p;
                continue;
            }
            // Starting from zero makes a window without colour come out as opaque black. The
            // neighbours' alpha is not consulted, so the colour of a faint pixel counts too.
            std::uint8_t mr = 0, mg = 0, mb = 0;
            for (int rr = std::max(0, r - half); rr < std::min(width, r + half); ++rr) {
                for (int cc = std::max(0, c - half); cc < std::min(height, c + half); ++cc) {
                    const std::size_t n = static_cast<std::size_t>(rr) * static_cast<std::size_t>(width) + static_cast<std::size_t>(cc);
                    if (n >= source.size()) continue;
                    const engine::Color32 q = source[n];
                    mr = std::max(mr, q.r);
                    mg = std::max(mg, q.g);
                    mb = std::max(mb, q.b);
                }
            }
            out[index] = {mr, mg, mb, 255};
        }
    }
    return out;
}

std::shared_ptr<engine::Texture2D> TextureBakingUtilities::CombineTextureAlphaMask(std::shared_ptr<engine::Texture2D> baseTexture,
                                                                                   std::shared_ptr<engine::Texture2D> maskTexture) {
    // This return comes before any release, so the textures stay with the caller. Heights are not
    // compared; the loops below cope with a shorter mask.
    if (!baseTexture || !maskTexture || baseTexture->Width() != maskTexture->Width()) return baseTexture;
    const Pixels base = baseTexture->GetPixels32();
    const Pixels mask = maskTexture->GetPixels32();
    const int w = baseTexture->Width(), h = baseTexture->Height();
    // The pixels and the size are copied out before this, because the pool may hand a released
    // texture out again.
    GraphicsMemoryPool::ReleaseTexture(baseTexture.get());
    Pixels result(base.size());
    const std::size_t n = std::min(base.size(), mask.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The factor is the alpha byte itself, clamped: any alpha above 0 takes the mask pixel
        // whole. Stored characters were baked this way, so it stays.
        result[i] = engine::Color32::Lerp(base[i], mask[i], static_cast<float>(mask[i].a));
    }
    // Where the mask has fewer rows, the rest is plain base: a 256 x 128 mask covers the first
    // 32768 pixels of a 256 x 256 base.
    for (std::size_t i = n; i < base.size(); ++i) result[i] = base[i];
    GraphicsMemoryPool::ReleaseTexture(maskTexture.get());
    std::shared_ptr<engine::Texture2D> out;
    if (GraphicsMemoryPool::TexturePtr pooled = GraphicsMemoryPool::GetTexture(w, h, false)) out = pooled->TextureItem;
    if (!out) out = std::make_shared<engine::Texture2D>(w, h, engine::TextureFormat::RGB24, false);
    out->SetPixels32(result);
    out->Apply(false);
    return out;
}

std::vector<engine::Vector2> TextureBakingUtilities::ScaleUVsByRect(std::span<const engine::Vector2> inputUVs,
                                                                    const InternalRect& rect) {
    std::vector<engine::Vector2> out(inputUVs.size());
    for (std::size_t i = 0; i < inputUVs.size(); ++i) {
        const engine::Vector2 uv = inputUVs[i];
        // width * widthRatio and height * heightRatio * widthRatio are both the height: taken
        // directly, so no rounding of the ratios moves a coordinate off the rendered slot.
        out[i] = engine::Vector2(uv.x * rect.height + rect.left, uv.y * rect.height + rect.top);
    }
    return out;
}

TextureBakingUtilities::Slot TextureBakingUtilities::SlotOf(const InternalRect& rect, int atlasWidth, int atlasHeight) {
    Slot s;
    // width * widthRatio is the height; taken directly, a 256 slot cannot truncate to 255.
    s.width = static_cast<int>(rect.height * static_cast<float>(atlasWidth));
    s.height = static_cast<int>(rect.height * static_cast<float>(atlasHeight));
    s.x = static_cast<int>(rect.left * static_cast<float>(atlasWidth));
    s.y = static_cast<int>(rect.top * static_cast<float>(atlasHeight));
    return s;
}

} // namespace qv
