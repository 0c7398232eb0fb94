#pragma once
// The byte helpers of the character data file.
#include "characters/data/QCDSaveSettings.h"
#include "engine/Json.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Object;
} // namespace engine

namespace qv {

class ConversionHelp {
public:
    static std::array<std::uint8_t, 4> UINT32ChunkLength(std::uint32_t number);
    static std::uint32_t ReadUINT32(std::span<const std::uint8_t> bytes);
    static std::uint8_t SaveEnumToUINT8(QCDSaveSettings setting) { return static_cast<std::uint8_t>(setting); }
    // Any byte passes through.
    static QCDSaveSettings UINT8ToSaveEnum(std::uint8_t value) { return static_cast<QCDSaveSettings>(value); }
    // Pieces between the delimiters; empty pieces dropped.
    static std::vector<std::string> FlatStringToArray(std::string_view text, char delimiter);
    static std::vector<std::string> ArrayValuesToString(std::span<engine::Object* const> objects);
    // Every character outside ASCII becomes one "?".
    static std::vector<std::uint8_t> EncodeASCII(std::string_view utf8);
    // Every byte above 127 reads as "?".
    static std::string DecodeASCII(std::span<const std::uint8_t> bytes);
    // A character data file's text element: UTF-8 from version 4 on, ASCII before.
    static std::string DecodeText(std::span<const std::uint8_t> bytes, std::uint8_t fileVersion);
    // The compact JSON text, as ASCII.
    static std::vector<std::uint8_t> ConvertJSONToByteStream(const engine::Json& json);
};

} // namespace qv
