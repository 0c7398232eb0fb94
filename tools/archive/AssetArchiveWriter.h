#pragma once
// Writer of engine asset archives (see engine/AssetArchive.h for the layout), for test fixtures
// and built-in content. An avatar bundle carries a trailer after the archive proper:
//   "META"  u16 LE trailer version  MD5 of the archive proper (16 bytes)  primary asset path, NUL
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv::tools {

class AssetArchiveWriter {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Assets keep the order they were added in. Throws std::invalid_argument for an empty, too
    // long or repeated name, or a too long type.
    AssetArchiveWriter& AddAsset(const std::string& name, const std::string& type, Bytes bytes);
    AssetArchiveWriter& AddText(const std::string& name, const std::string& type, std::string_view text);
    // The file's bytes; throws std::runtime_error when it cannot be read.
    AssetArchiveWriter& AddFile(const std::string& name, const std::string& type, const std::filesystem::path& file);

    // Appends the trailer naming the primary asset when the archive is built.
    AssetArchiveWriter& SetPrimaryAsset(std::string primaryAssetPath, std::uint16_t trailerVersion = kTrailerVersion);

    Bytes Build() const;
    // The trailer for these archive bytes (the archive proper, without a trailer).
    static Bytes Trailer(const Bytes& archive, const std::string& primaryAssetPath, std::uint16_t trailerVersion = kTrailerVersion);
    static constexpr std::uint16_t kTrailerVersion = 1;
    // Written to a temporary file beside the target and renamed over it.
    void Save(const std::filesystem::path& path) const;

    std::size_t AssetCount() const { return assets_.size(); }

private:
    struct Entry {
        std::string name;
        std::string type;
        Bytes bytes;
    };
    std::vector<Entry> assets_;
    bool hasTrailer_ = false;
    std::string primaryAssetPath_;
    std::uint16_t trailerVersion_ = kTrailerVersion;
};

} // namespace qv::tools
