#pragma once
// Reader of ".qcf" content containers: header, then chunks (resource blocks, one node block, an index block).
// Everything read from the file is checked against what remains before it is used; a file that does not
// hold together ends the read with QCFFormatError.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "contentfile/AssetResource.h"
#include "contentfile/NodeResource.h"
#include "contentfile/QCFDataBlocks.h"
#include "contentfile/QCFFormatError.h"
#include "contentfile/QCFResourceType.h"
#include "contentfile/QCFfileType.h"

namespace qv {

class QCFFileFormat {
public:
    static constexpr const char* FILE_EXTENSION = ".qcf";
    static constexpr std::int32_t FileVersion = 1;
    static constexpr std::uint32_t HeaderByteLength = 12;
    static constexpr std::uint32_t ChunkByteLength = 4;
    static constexpr std::uint32_t BlockTypeLength = 4;
    // Node trees deeper than this are refused: everything that walks a tree downstream recurses.
    static constexpr std::size_t MaxNodeDepth = NodeResource::MaxTreeDepth;

    // The 12-byte header as its raw fields.
    class FileHeader {
    public:
        std::int32_t GetVersion() const { return Decode(version_); }
        std::int32_t GetFileLength() const { return Decode(length_); }
        std::int32_t GetFileType() const { return Decode(fileType_); }
        void SetFileLength(std::int32_t length) { length_ = Encode(length); }
        static constexpr std::uint32_t GetLength() { return HeaderByteLength; }
        std::array<std::uint8_t, HeaderByteLength> GetBytes() const;
        void Deserialize(std::span<const std::uint8_t, HeaderByteLength> bytes);

    private:
        using Field = std::array<std::uint8_t, 4>;
        static std::int32_t Decode(const Field& f);
        static Field Encode(std::int32_t v);
        Field version_{};
        Field length_{};
        Field fileType_{};
    };

    // Reads the file at `path`. memStream: read each chunk into memory and parse it there (packed files);
    // otherwise parse straight from the file.
    QCFFileFormat(std::filesystem::path path, bool memStream, QCFfileType fileType = QCFfileType::None);
    // Reads a container already in memory; `name` stands for the file in errors.
    static QCFFileFormat FromMemory(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                    std::string name = "<memory>");

    // Reads the whole container. loadFlags selects the resource blocks kept; streamResources leaves every
    // payload in the file; assemblyMode reads streamed payloads too. Throws QCFFormatError.
    void LoadFile(QCFResourceType loadFlags, bool streamResources = false, bool assemblyMode = false);

    // Reads only the header; when there is no file, returns the header kept from an earlier read.
    FileHeader GetHeader();

    const QCFDataBlocks& GetDataBlocks() const { return blocks_; }
    void AddDataBlocks(QCFDataBlocks blocks) { blocks_ = std::move(blocks); }
    std::shared_ptr<IndexBlock> GetIndexBlock() const { return indexBlock_; }
    QCFfileType GetFileType() const { return fileType_; }
    bool IsMemoryStream() const { return memStream_; }
    const std::string& GetName() const { return name_; }
    void Unload();

    // Reads a streamed record's payload from the container (checked against the container's size).
    std::vector<std::uint8_t> ReadStreamedData(const AssetResource& resource) const;

private:
    QCFFileFormat() = default;

    std::filesystem::path path_;
    std::shared_ptr<const std::vector<std::uint8_t>> memory_;  // set for containers read from memory
    std::string name_;
    bool memStream_ = false;
    QCFfileType fileType_ = QCFfileType::None;
    FileHeader header_;
    QCFDataBlocks blocks_;
    std::shared_ptr<IndexBlock> indexBlock_ = std::make_shared<IndexBlock>();
};

} // namespace qv
