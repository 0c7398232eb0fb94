/*
 * Reads a container made of a fixed header followed by length-prefixed chunks, and keeps the
 * blocks found in them. LoadFile walks the chunks, picks a parser by block type and stores the
 * results once the whole walk has succeeded. The parsers pull fields through ChunkReader, which
 * stops at its chunk's end and reports failures with the absolute file offset; a Source beneath it
 * supplies the bytes from a file or from memory. Resource data can be passed over during loading,
 * and ReadStreamedData later opens the container again to fetch it by its recorded position.
 */
#include "contentfile/QCFFileFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "contentfile/QCFBlockTypes.h"
#include "engine/Log.h"

namespace qv {
namespace {

// Random access to the container's bytes, either a file or memory.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t Size() const = 0;
    // The caller has checked that [pos, pos + n) lies inside the source.
    virtual void ReadAt(std::uint64_t pos, void* dst, std::size_t n) = 0;
};

// Views bytes it does not own, so the vector behind the span must outlive it.
class MemorySource final : public Source {
public:
    // `base` is the absolute file offset of data[0], so positions stay file offsets.
    MemorySource(std::span<const std::uint8_t> data, std::uint64_t base) : data_(data), base_(base) {}
    std::uint64_t Size() const override { return base_ + data_.size(); }
    void ReadAt(std::uint64_t pos, void* dst, std::size_t n) override {
        // With base_ 212, file offset 220 is data_[8]. Empty reads skip memcpy, which must not be
        // given a null pointer even for zero bytes.
        if (n != 0) std::memcpy(dst, data_.data() + (pos - base_), n);
    }

private:
    std::span<const std::uint8_t> data_;
    std::uint64_t base_;
};

class FileSource final : public Source {
public:
    // Seeking to the end gives the size; the rewind makes the real position match position_, which
    // starts at 0. If the constructor throws, the destructor does not run, so the handle is closed
    // here.
    FileSource(const std::filesystem::path& path, const std::string& name) : name_(name) {
        file_ = std::fopen(path.c_str(), "rb");
        if (!file_) throw QCFFormatError(name_, 0, "file", "cannot be opened");
        if (fseeko(file_, 0, SEEK_END) != 0 || (size_ = ftello(file_)) < 0 || fseeko(file_, 0, SEEK_SET) != 0) {
            std::fclose(file_);
            throw QCFFormatError(name_, 0, "file", "cannot be read");
        }
    }
    ~FileSource() override { std::fclose(file_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t Size() const override { return static_cast<std::uint64_t>(size_); }
    void ReadAt(std::uint64_t pos, void* dst, std::size_t n) override {
        // Sequential reads skip the seek, since position_ follows the file's own position after a
        // successful read.
        if (pos != position_ && fseeko(file_, static_cast<off_t>(pos), SEEK_SET) != 0) {
            throw QCFFormatError(name_, pos, "file", "seek failed");
        }
        if (std::fread(dst, 1, n, file_) != n) throw QCFFormatError(name_, pos, "file", "read failed");
        position_ = pos + n;
    }

private:
    std::string name_;
    std::FILE* file_ = nullptr;
    off_t size_ = 0;
    std::uint64_t position_ = 0;
};

// Reads little-endian fields inside [position, end); nothing is read past `end`.
class ChunkReader {
public:
    // Keeps references to the source and the name, so both must outlive the reader. pos must not
    // exceed end, or the unsigned Remaining would wrap.
    ChunkReader(Source& source, const std::string& file, std::uint64_t pos, std::uint64_t end)
        : source_(source), file_(file), pos_(pos), end_(end) {}

    std::uint64_t Position() const { return pos_; }
    std::uint64_t End() const { return end_; }
    std::uint64_t Remaining() const { return end_ - pos_; }

    [[noreturn]] void Fail(const char* field, const std::string& reason) const {
        throw QCFFormatError(file_, pos_, field, reason);
    }
    // For a value that has already been read: pos_ is past it, so the caller passes the offset
    // where it began.
    [[noreturn]] void FailAt(std::uint64_t at, const char* field, const std::string& reason) const {
        throw QCFFormatError(file_, at, field, reason);
    }

    void Need(std::uint64_t n, const char* field) const {
        // Compared with what remains rather than as pos_ + n against end_, so a huge n cannot
        // overflow the sum.
        if (n > Remaining()) {
            Fail(field, "needs " + std::to_string(n) + " bytes, " + std::to_string(Remaining()) + " remain");
        }
    }
    std::uint32_t UInt32(const char* field) {
        std::uint8_t b[4];
        Read(b, 4, field);
        // Built byte by byte, so the host's byte order does not matter: 01 02 00 00 gives 513.
        return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    }
    std::int32_t Int32(const char* field) { return static_cast<std::int32_t>(UInt32(field)); }
    std::uint8_t Byte(const char* field) {
        std::uint8_t b;
        Read(&b, 1, field);
        return b;
    }
    std::vector<std::uint8_t> Bytes(std::uint64_t n, const char* field) {
        // Checked before the vector is allocated, so a damaged length fails without asking for
        // that much memory.
        Need(n, field);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
        Read(out.data(), out.size(), field);
        return out;
    }
    std::string Text(std::uint64_t n, const char* field) {
        Need(n, field);
        std::string out(static_cast<std::size_t>(n), '\0');
        Read(out.data(), out.size(), field);
        return out;
    }
    void Skip(std::uint64_t n, const char* field) {
        Need(n, field);
        pos_ += n;
    }

private:
    void Read(void* dst, std::size_t n, const char* field) {
        Need(n, field);
        source_.ReadAt(pos_, dst, n);
        pos_ += n;
    }

    Source& source_;
    const std::string& file_;
    std::uint64_t pos_;
    std::uint64_t end_;
};

constexpr std::uint32_t kRecordFixedBytes = 13;  // resourceID, streamed, metaDataType, metaDataLength
constexpr std::uint32_t kNodeFixedBytes = 16;    // child count, resourceType, referenceID, name length

// Parses records until the chunk is used up. A record's chunkLength leaves out its own 4 bytes and
// covers 13 fixed bytes, the metadata and the data: 50 with 7 bytes of metadata leaves 30 of data.
void ReadResourceRecords(ChunkReader& r, ResourceBlock& block, bool assemblyMode) {
    // Only a capacity hint: the records themselves say how many there are. The reservation never
    // exceeds what the remaining bytes can hold.
    const std::int32_t objectCount = r.Int32("objectCount");
    // The smallest record is its length field plus the fixed part, 17 bytes. With 170 bytes left,
    // at most 10 records are reserved, whatever objectCount claims; a negative count reserves
    // none.
    const std::uint64_t minRecordBytes = 4 + kRecordFixedBytes;
    block.Reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(objectCount, 0)), r.Remaining() / minRecordBytes)));

    while (r.Remaining() > 0) {
        const std::uint64_t recordAt = r.Position();
        const std::int32_t n = r.Int32("record chunkLength");
        if (n < static_cast<std::int32_t>(kRecordFixedBytes) || static_cast<std::uint64_t>(n) > r.Remaining()) {
            r.FailAt(recordAt, "record chunkLength",
                     std::to_string(n) + " is outside 13.." + std::to_string(r.Remaining()));
        }
        const std::uint32_t id = r.UInt32("resourceID");
        const std::uint8_t streamed = r.Byte("streamed");
        const auto metaDataType = static_cast<MetaDataType>(r.Int32("metaDataType"));
        const std::uint64_t metaLengthAt = r.Position();
        const std::int32_t metaDataLength = r.Int32("metaDataLength");
        const std::uint32_t room = static_cast<std::uint32_t>(n) - kRecordFixedBytes;

        std::optional<AssetResource::Bytes> metaData;
        std::uint32_t dataSize = room;
        // Zero and negative lengths both mean no metadata, and the rest of the record is then all
        // data.
        if (metaDataLength >= 1) {
            if (static_cast<std::uint32_t>(metaDataLength) > room) {
                r.FailAt(metaLengthAt, "metaDataLength",
                         std::to_string(metaDataLength) + " exceeds the record's " + std::to_string(room) + " bytes");
            }
            metaData = r.Bytes(static_cast<std::uint32_t>(metaDataLength), "metaData");
            dataSize = room - static_cast<std::uint32_t>(metaDataLength);
        }

        std::optional<AssetResource::Bytes> data;
        std::uint32_t streamPosition = 0;
        std::uint32_t streamLength = 0;
        if (dataSize != 0) {
            // Positions are kept in 32 bits, so data that starts past 4294967295 is refused even
            // when it would be loaded at once.
            if (r.Position() > std::numeric_limits<std::uint32_t>::max()) {
                r.Fail("resourceData", "lies beyond the 4 GiB a stream position can address");
            }
            // The reader's positions are file offsets, also when it reads a buffered chunk, so
            // ReadStreamedData can use this one later.
            streamPosition = static_cast<std::uint32_t>(r.Position());
            streamLength = dataSize;
            // Assembly mode loads all data. Otherwise the record's streamed byte or the block's
            // own setting leaves data empty, with position and length recorded for later.
            if (!assemblyMode && (streamed != 0 || block.StreamResources())) {
                r.Skip(dataSize, "resourceData");
            } else {
                data = r.Bytes(dataSize, "resourceData");
            }
        }
        if (block.Contains(id)) r.FailAt(recordAt, "resourceID", std::to_string(id) + " occurs twice in the block");
        block.AddResource(id, std::make_shared<AssetResource>(id, streamed, metaDataType, std::move(metaData),
                                                              std::move(data), streamPosition, streamLength));
    }
}

std::unique_ptr<NodeResource> ReadNodeRecord(ChunkReader& r, std::uint64_t& bytesRead) {
    const std::uint64_t at = r.Position();
    const std::int32_t childCount = r.Int32("child count");
    const auto type = static_cast<QCFResourceType>(r.UInt32("resourceType"));
    const std::uint32_t referenceID = r.UInt32("referenceID");
    const std::int32_t nameLength = r.Int32("name length");
    // A child takes at least 16 bytes, so 40 remaining bytes allow at most 2. This stops an
    // impossible count before the tree walk relies on it.
    if (childCount < 0 || static_cast<std::uint64_t>(childCount) > r.Remaining() / kNodeFixedBytes) {
        r.FailAt(at, "child count", std::to_string(childCount) + " records cannot follow in " +
                                        std::to_string(r.Remaining()) + " bytes");
    }
    if (nameLength < 0 || static_cast<std::uint64_t>(nameLength) > r.Remaining()) {
        r.FailAt(at + 12, "name length",
                 std::to_string(nameLength) + " is outside 0.." + std::to_string(r.Remaining()));
    }
    std::string name = NodeResource::DEFAULT_NODE_NAME;
    if (type == QCFResourceType::OBJECT || type == QCFResourceType::TRANSFORM) {
        if (static_cast<std::size_t>(nameLength) > NodeResource::NODE_NAME_BUFFER) {
            r.FailAt(at + 12, "name length",
                     std::to_string(nameLength) + " exceeds the " + std::to_string(NodeResource::NODE_NAME_BUFFER) +
                         "-byte node name");
        }
        name = r.Text(static_cast<std::uint32_t>(nameLength), "nodeName");
    } else {
        // Other node types keep the default name, but their name bytes still have to be passed to
        // reach the next record.
        r.Skip(static_cast<std::uint32_t>(nameLength), "nodeName");
    }
    bytesRead += kNodeFixedBytes + static_cast<std::uint32_t>(nameLength);
    return std::make_unique<NodeResource>(childCount, type, referenceID, std::move(name));
}

// Pre-order with an explicit stack: the depth of a tree read from a file is not ours to choose.
void ReadNodeTree(ChunkReader& r, NodeBlock& block) {
    // For a root with children A and B, where A has one child, the records come as root, A, A's
    // child, B: A is pushed and finished before the root's count goes on.
    const std::uint64_t payload = r.Remaining();
    std::uint64_t bytesRead = 0;
    auto root = ReadNodeRecord(r, bytesRead);
    // An open node and how many of its children are still to be read. The raw pointer requires
    // nodes to keep their address while the tree grows.
    struct Pending {
        NodeResource* node;
        std::int32_t left;
    };
    std::vector<Pending> stack;
    if (root->GetNumberOfChildren() > 0) stack.push_back({root.get(), root->GetNumberOfChildren()});
    while (!stack.empty()) {
        Pending& top = stack.back();
        if (top.left == 0) {
            stack.pop_back();
            continue;
        }
        // top must not be used after the push below, which may move the stack's elements and
        // invalidate it.
        --top.left;
        // The stack holds the path from the root, so a child read now is at level size + 1; a tree
        // of exactly MaxNodeDepth levels passes.
        if (stack.size() >= QCFFileFormat::MaxNodeDepth) {
            r.Fail("child count", "node tree deeper than " + std::to_string(QCFFileFormat::MaxNodeDepth) + " levels");
        }
        NodeResource& child = top.node->AddChild(ReadNodeRecord(r, bytesRead));
        if (child.GetNumberOfChildren() > 0) stack.push_back({&child, child.GetNumberOfChildren()});
    }
    block.SetRoot(std::move(root));
    // A truncated tree has already thrown, so a difference means leftover bytes after the last
    // node. The tree is kept and the load goes on.
    if (bytesRead != payload) engine::Log::Error("Malformed node tree");
}

void ReadIndexElements(ChunkReader& r, IndexBlock& block) {
    while (r.Remaining() > 0) {
        // A tail shorter than one element fails here, before either field is read.
        r.Need(IndexBlock::BYTES_PER_ELEMENT, "index element");
        IndexElement element;
        element.elementType = r.UInt32("elementType");
        element.byteOffset = r.Int32("byteOffset");
        block.AddElement(element);
    }
}

std::unique_ptr<Source> OpenSource(const std::filesystem::path& path,
                                   const std::shared_ptr<const std::vector<std::uint8_t>>& memory,
                                   const std::string& name) {
    if (memory) return std::make_unique<MemorySource>(std::span<const std::uint8_t>(*memory), 0);
    return std::make_unique<FileSource>(path, name);
}

} // namespace

std::int32_t QCFFileFormat::FileHeader::Decode(const Field& f) {
    // Widening to unsigned before the shifts keeps the top byte from being shifted into a sign
    // bit; FF FF FF FF decodes to -1.
    return static_cast<std::int32_t>(std::uint32_t(f[0]) | std::uint32_t(f[1]) << 8 | std::uint32_t(f[2]) << 16 |
                                     std::uint32_t(f[3]) << 24);
}

QCFFileFormat::FileHeader::Field QCFFileFormat::FileHeader::Encode(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16), std::uint8_t(u >> 24)};
}

std::array<std::uint8_t, QCFFileFormat::HeaderByteLength> QCFFileFormat::FileHeader::GetBytes() const {
    std::array<std::uint8_t, HeaderByteLength> out{};
    std::memcpy(out.data(), version_.data(), 4);
    std::memcpy(out.data() + 4, length_.data(), 4);
    std::memcpy(out.data() + 8, fileType_.data(), 4);
    return out;
}

void QCFFileFormat::FileHeader::Deserialize(std::span<const std::uint8_t, HeaderByteLength> bytes) {
    std::memcpy(version_.data(), bytes.data(), 4);
    std::memcpy(length_.data(), bytes.data() + 4, 4);
    std::memcpy(fileType_.data(), bytes.data() + 8, 4);
}

// Opens nothing yet. name_ is taken from the member because the path parameter has been moved from
// by then, so path_ must stay declared before name_.
QCFFileFormat::QCFFileFormat(std::filesystem::path path, bool memStream, QCFfileType fileType)
    : path_(std::move(path)), name_(path_.string()), memStream_(memStream), fileType_(fileType) {}

QCFFileFormat QCFFileFormat::FromMemory(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::string name) {
    // OpenSource takes a null pointer to mean a file, so null bytes are turned away here.
    if (!bytes) throw std::invalid_argument("QCFFileFormat::FromMemory: no bytes");
    QCFFileFormat format;
    format.memory_ = std::move(bytes);
    format.name_ = std::move(name);
    format.memStream_ = true;
    return format;
}

void QCFFileFormat::LoadFile(QCFResourceType loadFlags, bool streamResources, bool assemblyMode) {
    auto source = OpenSource(path_, memory_, name_);
    const std::uint64_t size = source->Size();

    ChunkReader whole(*source, name_, 0, size);
    std::array<std::uint8_t, HeaderByteLength> headerBytes{};
    whole.Need(HeaderByteLength, "header");
    auto headerRaw = whole.Bytes(HeaderByteLength, "header");
    std::memcpy(headerBytes.data(), headerRaw.data(), HeaderByteLength);
    header_.Deserialize(headerBytes);

    // header_ has already changed at this point, but blocks collect in a local and replace blocks_
    // at the end, so a throw midway leaves the earlier blocks in place.
    QCFDataBlocks blocks;
    std::shared_ptr<IndexBlock> index;
    std::uint64_t offset = HeaderByteLength;
    while (offset < size) {
        ChunkReader head(*source, name_, offset, size);
        const std::int32_t chunkLength = head.Int32("chunkLength");
        // chunkLength counts the block type but not itself. At offset 200, a length of 100 puts
        // the type at 204 and the next chunk at 304.
        if (chunkLength < static_cast<std::int32_t>(BlockTypeLength) ||
            static_cast<std::uint64_t>(chunkLength) > head.Remaining()) {
            head.FailAt(offset, "chunkLength",
                        std::to_string(chunkLength) + " is outside 4.." + std::to_string(head.Remaining()));
        }
        const std::uint64_t chunkEnd = head.Position() + static_cast<std::uint32_t>(chunkLength);
        ChunkReader chunk(*source, name_, head.Position(), chunkEnd);
        const std::int32_t blockType = chunk.Int32("blockType");

        std::shared_ptr<DataBlockBase> block;
        QCFResourceType key = QCFResourceType::NONE;
        switch (static_cast<QCFBlockTypes>(blockType)) {
            case QCFBlockTypes::RESOURCEBLOCK: {
                const auto resourceType = static_cast<QCFResourceType>(chunk.UInt32("resourceType"));
                // Resource blocks outside loadFlags leave block null and are stepped over without
                // parsing; index and node blocks load whatever the flags say.
                if (HasAnyFlag(resourceType, loadFlags)) {
                    key = resourceType;
                    block = std::make_shared<ResourceBlock>(resourceType, streamResources);
                }
                break;
            }
            case QCFBlockTypes::INDEXBLOCK:
                key = QCFResourceType::INDEX;
                block = std::make_shared<IndexBlock>();
                break;
            case QCFBlockTypes::NODEBLOCK:
                key = QCFResourceType::NODE;
                block = std::make_shared<NodeBlock>(loadFlags);
                break;
            default:
                engine::Log::Error("Unknown block type");
                break;
        }

        if (block) {
            // Tested before parsing, so the error carries the chunk's offset; blocks.Add would
            // throw std::invalid_argument without one.
            if (blocks.Contains(key)) chunk.FailAt(offset, "blockType", "a second block " + ToString(key));
            // Packed files are parsed from one read of the chunk; positions stay absolute file offsets.
            std::vector<std::uint8_t> buffer;
            std::unique_ptr<MemorySource> chunkMemory;
            ChunkReader* reader = &chunk;
            std::optional<ChunkReader> memoryReader;
            // Bytes already in memory need no second copy. buffer is declared before the source
            // that views it and so outlives it. If 92 bytes remain before a chunkEnd of 304, the
            // base is 212 and positions count from there.
            if (memStream_ && !memory_) {
                buffer = chunk.Bytes(chunk.Remaining(), "chunk");
                chunkMemory = std::make_unique<MemorySource>(buffer, chunkEnd - buffer.size());
                memoryReader.emplace(*chunkMemory, name_, chunkEnd - buffer.size(), chunkEnd);
                reader = &*memoryReader;
            }
            if (auto* resources = dynamic_cast<ResourceBlock*>(block.get())) {
                ReadResourceRecords(*reader, *resources, assemblyMode);
            } else if (auto* nodes = dynamic_cast<NodeBlock*>(block.get())) {
                ReadNodeTree(*reader, *nodes);
            } else if (auto* idx = dynamic_cast<IndexBlock*>(block.get())) {
                ReadIndexElements(*reader, *idx);
                // Taken before the move below empties block; both pointers share one IndexBlock.
                index = std::static_pointer_cast<IndexBlock>(block);
            }
            blocks.Add(key, std::move(block));
        }
        // Moves by the declared length, not by what the parser used, so leftover bytes do not
        // shift the next chunk.
        offset = chunkEnd;
    }

    blocks_ = std::move(blocks);
    if (index) indexBlock_ = std::move(index);
}

QCFFileFormat::FileHeader QCFFileFormat::GetHeader() {
    std::error_code ec;
    // With nothing to read from, the header held so far is returned. The error_code overload keeps
    // exists from throwing.
    if (!memory_ && (path_.empty() || !std::filesystem::exists(path_, ec))) return header_;
    auto source = OpenSource(path_, memory_, name_);
    ChunkReader r(*source, name_, 0, source->Size());
    auto raw = r.Bytes(HeaderByteLength, "header");
    std::array<std::uint8_t, HeaderByteLength> bytes{};
    std::memcpy(bytes.data(), raw.data(), HeaderByteLength);
    header_.Deserialize(bytes);
    return header_;
}

// Drops this object's references; blocks held elsewhere live on. Path, bytes and header stay, so
// LoadFile can run again.
void QCFFileFormat::Unload() {
    blocks_.Clear();
    indexBlock_.reset();
}

std::vector<std::uint8_t> QCFFileFormat::ReadStreamedData(const AssetResource& resource) const {
    if (resource.GetStreamLength() == 0) return {};
    auto source = OpenSource(path_, memory_, name_);
    // Added in 64 bits, as a position near 4 GiB plus the length would wrap in 32. The test
    // against the size comes first because the reader takes its end as given.
    const std::uint64_t end = std::uint64_t(resource.GetStreamPosition()) + resource.GetStreamLength();
    if (end > source->Size()) {
        throw QCFFormatError(name_, resource.GetStreamPosition(), "resourceData",
                             "streamed data runs past the end of the file");
    }
    ChunkReader r(*source, name_, resource.GetStreamPosition(), end);
    return r.Bytes(resource.GetStreamLength(), "resourceData");
}

} // namespace qv
