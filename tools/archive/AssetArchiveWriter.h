#pragma once
// Writer of engine asset archives (see engine/AssetArchive.h for the layout), for test fixtures
// and built-in content.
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

    Bytes Build() const;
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
};

} // namespace qv::tools
