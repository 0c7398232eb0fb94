#pragma once
// Helpers over pooled textures: gradient ramps, banded composition of ramp textures, colour
// comparisons, a mesh's box and the packed vector of the character data file. Every texture made
// here comes from GraphicsMemoryPool; the caller hands it back with ReleaseTexture.
#include "engine/Bounds.h"
#include "engine/Color.h"
#include "engine/Gradient.h"
#include "engine/Matrix4x4.h"
#include "engine/Texture.h"
#include "engine/Vector3.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace engine {
class SkinnedMeshRenderer;
}

namespace qv {

class GraphicsHelp {
public:
    // A 256 x 256 ramp: rows offsetStartHeight .. + bakeToHeight - 1 (bakeToHeight clamped to
    // 1 .. height) hold the gradient's colour keys, key pair by key pair, laid over width columns.
    static engine::Texture2D* ConvertGradientToTexture(const engine::Gradient& gradient, int width, int height,
                                                       int bakeToHeight, int offsetStartHeight);
    // The first texture's bottom 30 rows, then the second's bottom offsetHeight rows laid into
    // the block from (offsetWidth, first height - offsetHeight). None when either is missing or
    // their sizes differ.
    static engine::Texture2D* InsertTextureIntoRange(const engine::Texture2D* firstTex, const engine::Texture2D* secondTex,
                                                     int offsetWidth, int offsetHeight);
    // The first texture's bottom-left 256 x 256, then the block at (offsetWidth, offsetHeight),
    // pixelHeight high, filled with the colour.
    static engine::Texture2D* InsertTextureIntoRange(const engine::Texture2D* firstTex, const engine::Color& fillColor,
                                                     int offsetWidth, int offsetHeight, int pixelHeight);
    // The first texture's bottom-left 256 x 256, then the second's bottom 30 rows laid into the
    // block at (offsetWidth, offsetHeight), pixelHeight high.
    static engine::Texture2D* InsertTextureIntoRange(const engine::Texture2D* firstTex, const engine::Texture2D* secondTex,
                                                     int offsetWidth, int offsetHeight, int pixelHeight);
    // The texture's bottom 10 rows laid into its own block at (offsetWidth, offsetHeight).
    static void MoveTextureInRange(engine::Texture2D* tex, int offsetWidth, int offsetHeight);
    // Each visible pixel becomes the gradient's first-to-second key colour by its blue value,
    // keeping its alpha; transparent pixels become (0, 0, 0, 0). The texture itself when there is
    // nothing to do.
    static const engine::Texture2D* MultiplyTextureByGradient(const engine::Texture2D* texture, const engine::Gradient* gradient);
    // "RRGGBB", upper case, alpha left out.
    static std::string ColorToHex(const engine::Color32& color);
    // Red, green and blue approximately equal; alpha ignored.
    static bool IsApproximatelyColor(const engine::Color& lookup, const engine::Color& compare);
    // The box of the renderer's mesh placed by the matrix: the box of the placed vertices alone
    // (a zero box at the origin for no vertices).
    static engine::Bounds CalculateBoundingBox(const engine::SkinnedMeshRenderer& renderer, const engine::Matrix4x4& transform);
    static bool IsTextureReadable(const engine::Texture2D* texture);

    // x, y, z times 20000, truncated, as little-endian 32-bit integers.
    static std::array<std::uint8_t, 12> WriteVector3to32bit(const engine::Vector3& v);
    // The inverse from the first 12 bytes; zeros for fewer bytes.
    static engine::Vector3 ReadVector3from32bit(std::span<const std::uint8_t> bytes);
};

} // namespace qv
