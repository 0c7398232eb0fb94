/*
 * Converts between numbers, text and JSON and the bytes of the character data file. Integers are
 * little-endian whatever the machine, and the reader and writer of them must stay a pair. Text
 * decoding depends on the file's version.
 */
#include "characters/data/ConversionHelp.h"

#include "engine/Object.h"

namespace qv {

// Lowest byte first: 258 becomes 02 01 00 00.
std::array<std::uint8_t, 4> ConversionHelp::UINT32ChunkLength(std::uint32_t n) {
    return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
            static_cast<std::uint8_t>(n >> 24)};
}

// Missing bytes count as 0 and those after the fourth are ignored.
std::uint32_t ConversionHelp::ReadUINT32(std::span<const std::uint8_t> b) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && i < b.size(); ++i) v |= static_cast<std::uint32_t>(b[i]) << (8 * i);
    return v;
}

std::vector<std::string> ConversionHelp::FlatStringToArray(std::string_view text, char delimiter) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(delimiter, start);
        // The last piece has no delimiter after it, so the end of the text closes it: "a,,b" gives
        // "a" and "b".
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::vector<std::string> ConversionHelp::ArrayValuesToString(std::span<engine::Object* const> objects) {
    std::vector<std::string> out;
    out.reserve(objects.size());
    // A null object keeps its place as an empty name, so indexes match the input.
    for (engine::Object* o : objects) out.push_back(o ? o->Name() : std::string());
    return out;
}

std::vector<std::uint8_t> ConversionHelp::EncodeASCII(std::string_view utf8) {
    std::vector<std::uint8_t> out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c < 0x80) out.push_back(c);
        else if (c >= 0xC0) out.push_back('?');  // a lead byte: one character
        // continuation bytes belong to the character already replaced
    }
    return out;
}

std::string ConversionHelp::DecodeASCII(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const std::uint8_t b : bytes) out.push_back(b < 0x80 ? static_cast<char>(b) : '?');
    return out;
}

std::string ConversionHelp::DecodeText(std::span<const std::uint8_t> bytes, std::uint8_t fileVersion) {
    if (fileVersion <= 3) return DecodeASCII(bytes);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> ConversionHelp::ConvertJSONToByteStream(const engine::Json& json) {
    // Characters outside ASCII stay as UTF-8; malformed bytes are replaced, where the default
    // handler would throw.
    const std::string text = json.dump(-1, ' ', false, engine::Json::error_handler_t::replace);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace qv
