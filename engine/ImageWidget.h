#pragma once
// A picture on a canvas: the sprite stretched over the rectangle and tinted by the colour, or a
// plain rectangle of the colour without a sprite. The fill amount shows only the left part of it
// (0 nothing, 1 all), for progress bars.
#include "engine/Image.h"
#include "engine/Widget.h"

#include <memory>

namespace engine {

class ImageWidget : public Widget {
public:
    const std::shared_ptr<const Image>& Sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<const Image> sprite);
    float FillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);
    FilterMode Filter() const { return filter_; }
    void SetFilter(FilterMode filter) { filter_ = filter; }
    // Level-of-detail bias of the sprite's texture, for the GPU renderer; the canvas has no mipmaps.
    float MipmapBias() const { return mipmapBias_; }
    void SetMipmapBias(float bias) { mipmapBias_ = bias; }

    void Draw(Image& target, const Rect& rect) override;

private:
    std::shared_ptr<const Image> sprite_;
    float fillAmount_ = 1.0f;
    FilterMode filter_ = FilterMode::Bilinear;
    float mipmapBias_ = 0.0f;
    // The sprite at the size it was last drawn, for untinted whole-pixel draws.
    std::shared_ptr<const Image> scaledFrom_;
    FilterMode scaledFilter_ = FilterMode::Bilinear;
    Image scaled_;
};

} // namespace engine
