#pragma once
// Per-vertex data that worn-item templates carry beside their meshes: one serialized record in the
// MS-NRBF subset the kit reads, packed with its length into the raw pixels of a small texture named
// "DovinaExtraValue". The writer here produces exactly the record shapes the parser reads; every
// count and length read is bounded by the bytes left.
#include "engine/Vector3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
class Texture2D;
}

namespace qv {

class DovinaExtraValue {
public:
    class FormatError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    struct SerializedValue {
        std::optional<std::vector<std::int32_t>> IntValues;       // body vertices hidden under the item
        std::optional<std::vector<std::int32_t>> SecondIntValues; // per item vertex, the body vertex it lies on
        std::optional<std::vector<float>> FloatValues;
        std::optional<std::vector<float>> SecondFloatValues;
        std::optional<std::vector<engine::Vector3>> Vector3Values;
        std::optional<std::vector<engine::Vector3>> SecondVector3Values;
        std::optional<std::string> StringValue;
        bool operator==(const SerializedValue&) const = default;
    };

    static constexpr const char* kSpriteName = "DovinaExtraValue";
    // The names the stream carries for the engine: its core module (22 characters) and its
    // three-component vector (19 characters).
    static constexpr const char* kCoreModuleName = "QuorvaneEngine.CoreMod";
    static constexpr const char* kVector3TypeName = "engine.Vector3Float";

    static const std::array<std::uint8_t, 57>& LEGACY_HEADER();

    SerializedValue Value;

    // The payload (the header and the records of one value, up to MessageEnd).
    static std::vector<std::uint8_t> Serialize(const SerializedValue& value);
    // The raw bytes of an extra-value texture (length prefix included).
    static SerializedValue Parse(std::span<const std::uint8_t> textureBytes);

    // The length and the payload in a zero-filled ARGB32 texture of a power-of-two width.
    static std::unique_ptr<engine::Texture2D> EncodeToSprite(std::span<const std::uint8_t> data);
    // The payload of a packed texture; none when its length field does not fit it.
    static std::optional<std::vector<std::uint8_t>> SpriteToBytes(const engine::Texture2D& texture);
    static float getSize(float size);
};

} // namespace qv
