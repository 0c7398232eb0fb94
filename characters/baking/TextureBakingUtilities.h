#pragma once
// Pixel helpers of the atlas bake: mapping texture coordinates into an atlas region, masking the
// gums texture over the eyes render, and the dilation that makes every uncovered pixel opaque.
#include "characters/baking/ColorCoords.h"
#include "characters/baking/InternalRect.h"
#include "characters/baking/PositionAtlas.h"
#include "characters/baking/TextureItem.h"
#include "engine/Color.h"
#include "engine/Vector2.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace engine {
class Texture2D;
}

namespace qv {

class TextureBakingUtilities {
public:
    using TextureItem = qv::TextureItem;
    using InternalRect = qv::InternalRect;
    using ColorCoords = qv::ColorCoords;
    using PositionAtlas = qv::PositionAtlas;
    using Pixels = std::vector<engine::Color32>;
    using DilateDone = std::function<void(std::optional<Pixels>)>;

    // Starts the dilation on a new thread and returns it. A non-square image calls onDone at once
    // with no result and starts nothing (the returned thread is not joinable).
    static std::thread Dilate(Pixels sourcePixels, int width, int height, int size, int threshold, DilateDone onDone);
    // The dilation itself: a pixel whose alpha is below the threshold takes the largest red, green
    // and blue of the size x size window around it (one more before it than after, cut at the
    // border) with alpha 255; the others stay. The window is not bounded by the caller's data:
    // the sizes must match the pixel count, else onDone gets no result.
    static void DilateJob(const Pixels& source, int width, int height, int size, float threshold, const DilateDone& onDone);
    static Pixels DilatePixels(const Pixels& source, int width, int height, int size, float threshold);

    // The base with the mask's pixels over it wherever the mask's alpha is above 0. Missing
    // textures or different widths give the base unchanged. Both inputs go back to the pools; the
    // result is a pooled texture without alpha when the pools serve the size, else a new one.
    static std::shared_ptr<engine::Texture2D> CombineTextureAlphaMask(std::shared_ptr<engine::Texture2D> baseTexture,
                                                                      std::shared_ptr<engine::Texture2D> maskTexture);

    // (u, v) -> (u * height + left, v * height + top): the region as the square its height gives.
    static std::vector<engine::Vector2> ScaleUVsByRect(std::span<const engine::Vector2> inputUVs, const InternalRect& rect);

    // The square slot of a region on an atlas of that size, truncated to whole pixels.
    struct Slot {
        int x = 0, y = 0, width = 0, height = 0;
    };
    static Slot SlotOf(const InternalRect& rect, int atlasWidth, int atlasHeight);
};

} // namespace qv
