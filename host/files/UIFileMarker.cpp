/*
 * Loads and saves the small JSON record that ties a page copy to a version and a checksum, and
 * computes that checksum from the copy on disk. Read treats a missing or ill-formed marker as
 * none, so a caller handles both alike, while Write reports failure by throwing. Comparing the
 * stored checksum with a fresh ChecksumOf shows whether the checked file has changed.
 */
#include "host/files/UIFileMarker.h"

#include "host/helpers/CRC32.h"

#include "engine/AtomicFileWriter.h"
#include "engine/JsonParse.h"

#include <fstream>
#include <span>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace qv {

std::optional<UIFileMarker> UIFileMarker::Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const engine::Json json = engine::ParseJson(text, false);
    if (!json.is_object()) return std::nullopt;
    const auto version = json.find("version");
    const auto checksum = json.find("checksum");
    if (version == json.end() || !version->is_string()) return std::nullopt;
    if (checksum == json.end() || !checksum->is_number_integer()) return std::nullopt;
    if (checksum->is_number_unsigned()) {
        // Without the range test the narrowing cast below would wrap: 4294967296 would be stored
        // as 0. The largest value accepted is 4294967295.
        if (checksum->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    } else if (checksum->get<std::int64_t>() < 0) {
        return std::nullopt;
    }
    UIFileMarker marker;
    marker.version = version->get<std::string>();
    marker.checksum = static_cast<std::uint32_t>(checksum->get<std::uint64_t>());
    return marker;
}

engine::Json UIFileMarker::ToJson() const {
    engine::Json json = engine::Json::object();
    json["version"] = version;
    json["checksum"] = checksum;
    return json;
}

void UIFileMarker::Write(const std::filesystem::path& file) const {
    const std::string text = ToJson().dump(2);
    std::string error;
    // A failed write leaves neither a ".part" file nor a damaged marker behind.
    if (!engine::AtomicFileWriter::WriteFile(
            file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), &error, ".part")) {
        // The writer reports failure by its return value and a message; both are turned into one
        // exception that names the file.
        throw std::runtime_error("cannot write " + file.string() + ": " + error);
    }
}

std::optional<std::uint32_t> UIFileMarker::ChecksumOf(const std::filesystem::path& pageFolder) {
    const std::filesystem::path checked = pageFolder / CHECKED_FILE;
    std::error_code ec;
    // The streamed CRC gives 0 for a missing file, which is also a possible checksum, so absence
    // is settled here and returned as none.
    if (!std::filesystem::is_regular_file(checked, ec)) return std::nullopt;
    return CRC32::CalculateStreamedCRC32(checked);
}

} // namespace qv
