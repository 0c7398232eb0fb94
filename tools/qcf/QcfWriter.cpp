/*
 * Collects chunks in call order and serialises them into one container. The Add and Set methods
 * check and store their input; Build lays out the bytes without changing the writer, and Save puts
 * that result on disk. Resource blocks and the node tree get an index entry of key and offset,
 * while raw chunks do not. Sizes and offsets are stored as 32-bit values, so each passes a range
 * check first.
 */
#include "tools/qcf/QcfWriter.h"

#include <fstream>
#include <limits>
#include <stdexcept>
#include <unordered_set>

#include "contentfile/QCFBlockTypes.h"
#include "engine/Guid.h"
#include "tools/qcf/QcfBytes.h"

namespace qv::tools {
namespace {

void PutI32(Bytes& out, std::int32_t v) { PutU32(out, static_cast<std::uint32_t>(v)); }

// Throws instead of letting a size wrap to a negative number: 2147483647 passes, 2147483648 does
// not.
std::int32_t CheckedLength(std::uint64_t n, const char* what) {
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error(std::string("qcf writer: ") + what + " exceeds 2 GiB");
    }
    return static_cast<std::int32_t>(n);
}

// Writes depth first, parent before children. The child count comes ahead of the node's own
// fields, and nothing marks the end of a node, so that count alone tells where a subtree stops.
// The name is length-prefixed without a terminator: a leaf named "a" takes 4 + 4 + 4 + 4 + 1 = 17
// bytes.
void AppendNode(Bytes& out, const QcfNodeRecord& node) {
    PutI32(out, CheckedLength(node.children.size(), "child count"));
    PutU32(out, ToBits(node.resourceType));
    PutU32(out, node.referenceID);
    PutI32(out, CheckedLength(node.nodeName.size(), "node name"));
    out.insert(out.end(), node.nodeName.begin(), node.nodeName.end());
    for (const auto& child : node.children) AppendNode(out, child);
}

} // namespace

// Both checks run before the chunk is stored, so a throw leaves the writer as it was. Ids must be
// unique within a block; the same id may appear in blocks of different types.
QcfWriter& QcfWriter::AddResourceBlock(QCFResourceType resourceType, std::vector<QcfResourceRecord> records) {
    for (const auto& chunk : chunks_) {
        if (auto* r = std::get_if<ResourceChunk>(&chunk); r && r->resourceType == resourceType) {
            throw std::invalid_argument("qcf writer: a second block " + ToString(resourceType));
        }
    }
    std::unordered_set<std::uint32_t> ids;
    for (const auto& record : records) {
        if (!ids.insert(record.resourceID).second) {
            throw std::invalid_argument("qcf writer: id " + std::to_string(record.resourceID) + " twice in block " +
                                        ToString(resourceType));
        }
    }
    chunks_.emplace_back(ResourceChunk{resourceType, std::move(records)});
    return *this;
}

// The NodeChunk is an empty marker that fixes the tree's place among the chunks, while the tree
// itself stays in root_. Setting both together is what lets Build dereference root_ when it meets
// the marker.
QcfWriter& QcfWriter::SetNodeTree(QcfNodeRecord root) {
    if (root_) throw std::invalid_argument("qcf writer: a second node tree");
    root_ = std::move(root);
    chunks_.emplace_back(NodeChunk{});
    return *this;
}

QcfWriter& QcfWriter::AddRawChunk(std::int32_t blockType, Bytes payload) {
    chunks_.emplace_back(RawChunk{blockType, std::move(payload)});
    return *this;
}

// Entries are appended to layout without clearing it, so pass an empty one to each call. It is
// filled even when the index is switched off.
Bytes QcfWriter::Build(Layout* layout) const {
    // The index precedes the blocks, so its size must be known before any block offset is taken.
    // With one indexed chunk it takes 8 + 8 = 16 bytes, and the first block starts at 12 + 16 =
    // 28.
    std::size_t indexed = 0;
    for (const auto& chunk : chunks_) indexed += std::holds_alternative<RawChunk>(chunk) ? 0 : 1;

    Bytes out(12, 0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> elements;
    const std::size_t indexBytes = writeIndex_ ? 8 + 8 * indexed : 0;
    out.resize(12 + indexBytes, 0);

    for (const auto& chunk : chunks_) {
        const std::uint32_t at = static_cast<std::uint32_t>(CheckedLength(out.size(), "container"));
        const std::size_t lengthAt = out.size();
        PutI32(out, 0);  // chunkLength, patched below
        if (const auto* r = std::get_if<ResourceChunk>(&chunk)) {
            PutI32(out, static_cast<std::int32_t>(QCFBlockTypes::RESOURCEBLOCK));
            PutU32(out, ToBits(r->resourceType));
            PutI32(out, CheckedLength(r->records.size(), "record count"));
            for (const auto& rec : r->records) {
                // The 13 covers id (4), streamed (1), metadata type (4) and metadata length (4),
                // but not this length field. With 2 metadata bytes and 3 data bytes the value is
                // 18; a reader gets the data size by subtraction.
                PutI32(out, CheckedLength(13 + rec.metaData.size() + rec.resourceData.size(), "record"));
                PutU32(out, rec.resourceID);
                out.push_back(rec.streamed);
                PutI32(out, static_cast<std::int32_t>(rec.metaDataType));
                PutI32(out, CheckedLength(rec.metaData.size(), "metadata"));
                out.insert(out.end(), rec.metaData.begin(), rec.metaData.end());
                out.insert(out.end(), rec.resourceData.begin(), rec.resourceData.end());
            }
            elements.emplace_back(ToBits(r->resourceType), at);
        } else if (std::holds_alternative<NodeChunk>(chunk)) {
            PutI32(out, static_cast<std::int32_t>(QCFBlockTypes::NODEBLOCK));
            AppendNode(out, *root_);
            elements.emplace_back(ToBits(QCFResourceType::NODE), at);
        } else {
            const auto& raw = std::get<RawChunk>(chunk);
            PutI32(out, raw.blockType);
            out.insert(out.end(), raw.payload.begin(), raw.payload.end());
            if (layout) layout->blockOffsets.emplace_back(static_cast<std::uint32_t>(raw.blockType), at);
        }
        // Counts everything after the length field, including the block type, so a raw chunk with
        // an empty payload has length 4.
        const std::int32_t chunkLength = CheckedLength(out.size() - lengthAt - 4, "chunk");
        Bytes len;
        PutI32(len, chunkLength);
        std::copy(len.begin(), len.end(), out.begin() + static_cast<std::ptrdiff_t>(lengthAt));
        if (layout && !std::holds_alternative<RawChunk>(chunk)) layout->blockOffsets.push_back(elements.back());
    }

    Bytes head;
    PutI32(head, 1);  // version
    // The 12 header bytes are not counted, but the index is.
    PutI32(head, CheckedLength(out.size() - 12, "container"));
    PutI32(head, static_cast<std::int32_t>(fileType_));
    if (writeIndex_) {
        PutI32(head, CheckedLength(4 + 8 * elements.size(), "index"));
        PutI32(head, static_cast<std::int32_t>(QCFBlockTypes::INDEXBLOCK));
        for (const auto& [key, offset] : elements) {
            PutU32(head, key);
            PutU32(head, offset);
        }
    }
    // Overwrites the zeros reserved at the start. The head has exactly the reserved size because
    // elements gained one entry for each chunk counted in indexed.
    std::copy(head.begin(), head.end(), out.begin());
    return out;
}

// Build runs first, so a size error leaves the disk untouched.
void QcfWriter::Save(const std::filesystem::path& path) const {
    const Bytes bytes = Build();
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so the check below also catches a late write error, and the
        // file is closed before the rename.
        file.close();
        if (!file) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            throw std::runtime_error("qcf writer: cannot write " + temp.string());
        }
    }
    std::filesystem::rename(temp, path);
}

std::uint32_t IDGenerator::GenerateID() {
    // Draws again on a repeat. Uniqueness holds within one generator; two generators don't know
    // each other's ids.
    for (;;) {
        const engine::Guid guid = engine::Guid::NewGuid();
        const auto& b = guid.ToBytes();
        const std::uint32_t id =
            std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
        if (handedOut_.insert(id).second) return id;
    }
}

} // namespace qv::tools
