/*
 * Compares a texture with a fixed 8 by 8 picture. Wrong types, sizes and formats are refused
 * before any pixel is read, and the first differing pixel ends the comparison.
 */
#include "avatarclient/requests/TextureExtensions.h"

#include "engine/Graphics.h"
#include "engine/Texture.h"

#include <array>
#include <vector>

namespace qv {
namespace {

// Red is 255 throughout, so 0 here means a red pixel and 255 a white one.
constexpr std::array<std::array<int, 8>, 8> kGreen = {{
    {255, 255, 255, 0, 0, 255, 255, 255},
    {255, 255, 255, 0, 0, 255, 255, 255},
    {255, 255, 255, 255, 255, 255, 255, 255},
    {255, 255, 255, 0, 0, 255, 255, 255},
    {255, 255, 255, 255, 0, 0, 255, 255},
    {255, 0, 0, 255, 255, 0, 0, 255},
    {255, 0, 0, 255, 255, 0, 0, 255},
    {255, 255, 0, 0, 0, 0, 255, 255},
}};

std::vector<engine::Color32> ThroughRenderTarget(engine::Texture2D& texture) {
    auto* target = engine::RenderTexture::GetTemporary(8, 8, 0);
    auto* previous = engine::RenderTexture::Active();
    engine::Graphics::Blit(&texture, target);
    // ReadPixels takes its pixels from the active target, which is shared state, so the previous
    // one is put back before the temporary is released.
    engine::RenderTexture::SetActive(target);
    engine::Texture2D copy(8, 8, engine::TextureFormat::RGB24, false);
    copy.ReadPixels(engine::Rect(0, 0, 8, 8), 0, 0, false);
    engine::RenderTexture::SetActive(previous);
    engine::RenderTexture::ReleaseTemporary(target);
    return copy.GetPixels32();
}

} // namespace

// Needs an index from 0 to 63; 11 is row 1, column 3, which is 0.
int TextureExtensions::PlaceholderGreen(int index) { return kGreen[static_cast<std::size_t>(index / 8)][static_cast<std::size_t>(index % 8)]; }

bool TextureExtensions::IsRedQuestionMark(const engine::Texture* texture) {
    // A null texture stays null through the cast and ends as false below.
    const auto* texture2D = dynamic_cast<const engine::Texture2D*>(texture);
    if (texture2D == nullptr || texture2D->Width() != 8 || texture2D->Height() != 8 ||
        texture2D->Format() != engine::TextureFormat::RGB24) {
        return false;
    }
    const std::vector<engine::Color32> pixels =
        texture2D->IsReadable() ? texture2D->GetPixels32() : ThroughRenderTarget(const_cast<engine::Texture2D&>(*texture2D));
    if (pixels.size() != 64) return false;
    for (int i = 0; i < 64; ++i) {
        const auto& p = pixels[static_cast<std::size_t>(i)];
        if (p.r != 255 || p.g != p.b || p.g != PlaceholderGreen(i)) return false;
    }
    return true;
}

} // namespace qv
