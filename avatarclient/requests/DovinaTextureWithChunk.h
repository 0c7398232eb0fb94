#pragma once
// A texture with the placement rectangle and blend mode of its PNG's "rect" and "mode" chunks.
// Owns the texture; Dispose destroys it.
#include "avatarclient/requests/IDovinaDisposableAsset.h"
#include "engine/Rect.h"
#include "engine/Ref.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace engine {
class Texture;
}

namespace qv {

class DovinaTextureWithChunk final : public IDovinaDisposableAsset {
public:
    DovinaTextureWithChunk(std::shared_ptr<engine::Texture> texture, engine::Rect rect, std::int32_t blendMode);
    // A wrapper when the PNG bytes carry a valid "rect" (16 bytes) or "mode" (2 bytes) chunk;
    // nullptr otherwise (bytes that are not PNG included). Takes the texture only then.
    static std::shared_ptr<DovinaTextureWithChunk> Create(std::shared_ptr<engine::Texture>& texture, std::span<const std::uint8_t> bytes);
    // The data of the first chunk of that type in PNG bytes; none when absent or not PNG. Every
    // length is checked against the bytes left.
    static std::optional<std::vector<std::uint8_t>> FindChunk(std::span<const std::uint8_t> png, std::string_view type);

    void Dispose() override;
    engine::Texture* texture() const { return texture_.get(); }
    const engine::Rect& rect() const { return rect_; }
    std::int32_t blendMode() const { return blendMode_; }

private:
    std::shared_ptr<engine::Texture> texture_;
    engine::Rect rect_;
    std::int32_t blendMode_ = 0;
};

} // namespace qv
