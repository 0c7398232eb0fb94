/*
 * Reads, writes and computes the marker that pairs a page version with a checksum. Read gives none
 * for an unreadable or malformed marker, while Write throws on failure.
 */
#include "host/UIFileMarker.h"

#include "host/CRC32.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace qv {

std::optional<UIFileMarker> UIFileMarker::Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last argument turns parse exceptions off; bad text gives a discarded value, which fails
    // the object test.
    const engine::Json json = engine::Json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto version = json.find("version");
    const auto checksum = json.find("checksum");
    if (version == json.end() || !version->is_string()) return std::nullopt;
    if (checksum == json.end() || !checksum->is_number_integer()) return std::nullopt;
    // Unsigned and signed values are stored apart, so each gets its own range test: 4294967295
    // passes, 4294967296 and -1 are refused.
    if (checksum->is_number_unsigned()) {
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
    // Written beside the target and renamed over it, so a failed write leaves the old marker
    // intact.
    const std::filesystem::path temporary = file.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + temporary.string());
        out << ToJson().dump(2);
        // Closing flushes the buffer, so a write error such as a full disk shows in the test
        // below.
        out.close();
        if (!out) throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, file);
}

std::optional<std::uint32_t> UIFileMarker::ChecksumOf(const std::filesystem::path& pageFolder) {
    const std::filesystem::path checked = pageFolder / CHECKED_FILE;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(checked, ec)) return std::nullopt;
    return CRC32::CalculateStreamedCRC32(checked);
}

} // namespace qv
