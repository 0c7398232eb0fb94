#pragma once
// An eye-lens image whose private PNG chunk "dEYE" carries the eye shader's values: the UTF-8 text
// of a JSON object, byte order reversed. Numbers set float properties, objects of "r", "g", "b"
// and "a" set colours. Outside data: only the eye shader's own property names are taken, each of
// its own kind, and a chunk with anything else is refused whole, so nothing of it is applied.
#include "avatar/files/APNGEncoder.h"
#include "avatarclient/requests/IDovinaDisposableAsset.h"
#include "engine/Color.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace engine {
class Material;
class Texture2D;
}

namespace qv {

class DovinaEye final : public IDovinaDisposableAsset {
public:
    static constexpr const char* kChunkType = "dEYE";
    static constexpr std::size_t kMaxChunkBytes = 64u << 10;
    enum class Kind { Float, Color };
    struct Field {
        std::string_view name;
        Kind kind;
    };
    // The eye shader's values in field order.
    static const std::array<Field, 27>& Fields();

    float _UseLens = 0, _Odd = 0, _Multiply = 0, _Overlay = 0, _Screen = 0, _LensBlend = 0, _LensDepth = 0, _IrisSize = 0,
          _IrisEdge = 0, _IrisShadow = 0, _IrisShadowSize = 0, _IrisShadowEdge = 0;
    engine::Color _Color{}, _PupilColorR{}, _ShadowColorR{}, _EdgeColorR{}, _IrisColorL{}, _PupilColorL{}, _ShadowColorL{},
        _EdgeColorL{}, _HighlightColorTop{}, _HighlightColorBtm{};
    float _HighlightColorBalance = 0;
    float _RefletionPower = 0;
    engine::Color _RefletionColor{}, _ScleraColor{};
    float _Depth = 0;

    std::unique_ptr<engine::Texture2D> texture;
    std::unique_ptr<engine::Material> material;

    // None for no bytes, no "dEYE" chunk, an image that does not decode, a chunk that is not an
    // object of known members, or no default material. The material is a copy of defaultMaterial
    // with the chunk's values and the image as its main texture.
    static std::shared_ptr<DovinaEye> Create(std::span<const std::uint8_t> pngBytes, const engine::Material* defaultMaterial);
    // The fields as a "dEYE" chunk.
    APNGEncoder::Chunk ToChunk() const;

    ~DovinaEye() override;
    void Dispose() override;
};

} // namespace qv
