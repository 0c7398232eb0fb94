/*
 * Draws a sprite or a flat colour into an image, choosing between a cached exact-size copy and a
 * general stretched blit. The cache is rebuilt inside Draw when sprite, filter or size has
 * changed, so SetFilter need not touch it.
 */
#include "engine/ImageWidget.h"

#include "engine/Mathf.h"

#include <cmath>

namespace engine {

void ImageWidget::SetSprite(std::shared_ptr<const Image> sprite) {
    sprite_ = std::move(sprite);
    scaledFrom_.reset();
    scaled_ = {};
}

void ImageWidget::SetFillAmount(float amount) { fillAmount_ = Mathf::Clamp01(amount); }

void ImageWidget::Draw(Image& target, const Rect& rect) {
    // Blit takes an empty clip as the whole image, so a zero fill has to leave before one is
    // built.
    if (fillAmount_ <= 0.0f) return;
    const Rect shown(rect.XMin(), rect.YMin(), (rect.XMax() - rect.XMin()) * fillAmount_, rect.YMax() - rect.YMin());
    if (sprite_ && !sprite_->Empty()) {
        const bool whole = rect.x == std::floor(rect.x) && rect.y == std::floor(rect.y) && rect.width == std::floor(rect.width) &&
                           rect.height == std::floor(rect.height) && rect.width > 0 && rect.height > 0;
        if (whole && fillAmount_ >= 1.0f && GetColor() == Color::White()) {
            const int w = static_cast<int>(rect.width), h = static_cast<int>(rect.height);
            if (scaledFrom_ != sprite_ || scaledFilter_ != filter_ || scaled_.Width() != w || scaled_.Height() != h) {
                scaled_ = sprite_->Scaled(w, h, filter_);
                scaledFrom_ = sprite_;
                scaledFilter_ = filter_;
            }
            target.Blit(scaled_, static_cast<int>(rect.x), static_cast<int>(rect.y));
            return;
        }
        // The sprite is stretched over the full rect and only clipped to shown: at width 200 and
        // fill 0.25 the left 50 units appear, unsqueezed.
        target.Blit(*sprite_, rect, filter_, GetColor(), shown);
    } else {
        target.FillRect(shown, GetColor());
    }
}

} // namespace engine
