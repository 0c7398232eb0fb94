#pragma once
// Writer of ".qcf" content containers, for test fixtures and built-in sample content.
// Layout: header, the index chunk, then the blocks in the order they were added.
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "contentfile/MetaDataType.h"
#include "contentfile/QCFResourceType.h"
#include "contentfile/QCFfileType.h"
#include "engine/Json.h"

namespace qv::tools {

using Bytes = std::vector<std::uint8_t>;

struct QcfResourceRecord {
    std::uint32_t resourceID = 0;
    std::uint8_t streamed = 0;  // any non-zero byte marks the payload as streamed
    MetaDataType metaDataType = MetaDataType::UNKOWN;
    Bytes metaData;
    Bytes resourceData;
};

struct QcfNodeRecord {
    QCFResourceType resourceType = QCFResourceType::NONE;
    std::uint32_t referenceID = 0;
    std::string nodeName;
    std::vector<QcfNodeRecord> children;
};

class QcfWriter {
public:
    explicit QcfWriter(QCFfileType fileType = QCFfileType::None) : fileType_(fileType) {}

    // One block per resource type; throws std::invalid_argument for a second block of a type or a repeated id.
    QcfWriter& AddResourceBlock(QCFResourceType resourceType, std::vector<QcfResourceRecord> records);
    // Throws std::invalid_argument when a node tree was already set.
    QcfWriter& SetNodeTree(QcfNodeRecord root);
    // A chunk of any block type with the given payload, written as is and left out of the index.
    QcfWriter& AddRawChunk(std::int32_t blockType, Bytes payload);
    // Without an index the blocks follow the header directly.
    QcfWriter& SetWriteIndex(bool writeIndex) {
        writeIndex_ = writeIndex;
        return *this;
    }

    struct Layout {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> blockOffsets;  // key (or raw block type), chunk offset
    };
    Bytes Build(Layout* layout = nullptr) const;
    // Written to a temporary file beside the target and renamed over it.
    void Save(const std::filesystem::path& path) const;

private:
    struct ResourceChunk {
        QCFResourceType resourceType;
        std::vector<QcfResourceRecord> records;
    };
    struct RawChunk {
        std::int32_t blockType;
        Bytes payload;
    };
    struct NodeChunk {};
    using Chunk = std::variant<ResourceChunk, NodeChunk, RawChunk>;

    QCFfileType fileType_;
    bool writeIndex_ = true;
    std::vector<Chunk> chunks_;
    std::optional<QcfNodeRecord> root_;
};

// Reference ids for new containers: the first 4 bytes of a new random GUID, never the same twice.
class IDGenerator {
public:
    std::uint32_t GenerateID();

private:
    std::unordered_set<std::uint32_t> handedOut_;
};

// Builds a writer from a JSON description (see qcfwrite --help); file references resolve against baseDir.
// Throws std::runtime_error naming the member that is wrong.
QcfWriter WriterFromJson(const engine::Json& description, const std::filesystem::path& baseDir);

} // namespace qv::tools
