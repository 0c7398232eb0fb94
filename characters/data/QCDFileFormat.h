#pragma once
// The character data file (".qcd"): a 9-byte header, then up to nine chunks in a fixed order, each
// a length and typed elements. It holds a character's template and, once baked, the meshes,
// atlases and attach points a film rebuilds the character from. One object stands for one file and
// keeps any of its chunks in memory. Main thread only; baked rewrites share one temporary file.
#include "characters/data/QCDSaveSettings.h"
#include "characters/data/QCDdataParts.h"
#include "characters/data/QCDdataType.h"
#include "host/files/IFileHandle.h"
#include "host/helpers/MultiMapDictionary.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {

class IFileWrapper;

// A file whose structure cannot be read.
class QCDFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class QCDFileFormat {
public:
    using Bytes = std::vector<std::uint8_t>;

    inline static const std::string FileSignature = "QCD";
    // Text elements are UTF-8 from version 4 on; version 3 files hold ASCII ("?" for the rest).
    static constexpr std::uint8_t FileVersion = 4;
    static constexpr std::uint8_t AsciiTextVersion = 3;
    static constexpr std::uint32_t HeaderByteLength = 9;
    static constexpr std::uint32_t ChunkByteLength = 4;
    static constexpr std::uint32_t ElementSignatureLength = 4;
    static constexpr std::uint32_t SingleByteLength = 1;
    static constexpr std::array<std::uint8_t, 4> NullElement = {4, 0, 0, 0};
    static constexpr std::array<QCDdataParts, 9> ChunkOrdering = {
        QCDdataParts::Template, QCDdataParts::CombinedGeo, QCDdataParts::DiffuseAtlas,
        QCDdataParts::NormalAtlas, QCDdataParts::Eyes, QCDdataParts::Gums,
        QCDdataParts::Accessories, QCDdataParts::FacialHair, QCDdataParts::Head};
    // No chunk or element is sized beyond this, whatever its length field says.
    static constexpr std::uint32_t MaxChunkBytes = 64u << 20;

    struct FileHeader {
        std::array<std::uint8_t, 3> Signature{};
        std::array<std::uint8_t, 4> Length{};
        std::uint8_t Version = 0;
        std::uint8_t SaveSetting = 0;

        QCDSaveSettings GetSaveSetting() const { return static_cast<QCDSaveSettings>(SaveSetting); }
        std::uint8_t GetVersion() const { return Version; }
        // The Length field: the header's own length, not the file's.
        std::int32_t GetFileLength() const;
        std::string GetFileSignature() const;
        std::array<std::uint8_t, 9> GetBytes() const;
        // From the first 9 bytes; a shorter buffer throws QCDFormatError.
        void SetBytes(std::span<const std::uint8_t> bytes);
    };

    class DataElement {
    public:
        // The signature is the type's name; empty data is stored with length 0.
        DataElement(QCDdataType type, Bytes data);
        // Text as UTF-8.
        DataElement(QCDdataType type, const std::string& text);
        // As read: ByteLength from the data, no sub-element.
        DataElement(Bytes data, std::array<std::uint8_t, 4> signature);

        std::uint32_t ByteLength = 0;
        std::array<std::uint8_t, 4> Signature{};
        std::uint8_t HasSubElement = 0;
        Bytes Data;
        std::shared_ptr<DataElement> SubElement;

        // Sets HasSubElement and replaces an earlier sub-element. Sub-elements carry none.
        void AddSubElement(std::shared_ptr<DataElement> element);
        std::uint32_t GetByteLength() const;
        Bytes GetBytes() const;
        void AppendBytes(Bytes& out) const;
        std::string SignatureText() const;
    };
    using ElementPtr = std::shared_ptr<DataElement>;

    class DataBlock {
    public:
        DataBlock() = default;
        explicit DataBlock(ElementPtr first) { AddElement(std::move(first)); }

        std::uint32_t ChunkLength = 0;
        std::vector<ElementPtr> Elements;

        void AddElement(ElementPtr element) { Elements.push_back(std::move(element)); }
        // 4 plus the elements' lengths.
        std::uint64_t GetByteLength() const;
        // Recomputes ChunkLength.
        Bytes GetBytes();
        // The elements of a chunk's payload; an element running past the end throws QCDFormatError.
        static std::shared_ptr<DataBlock> Parse(std::span<const std::uint8_t> payload);
    };
    using BlockPtr = std::shared_ptr<DataBlock>;

    class DataRepresentation {
    public:
        explicit DataRepresentation(BlockPtr block);
        // Null when the type is absent or the index outside its list.
        ElementPtr GetElement(QCDdataType type, int index) const;
        std::vector<ElementPtr>& GetElements(QCDdataType type) { return elements_[type]; }
        MultiMapDictionary<QCDdataType, ElementPtr>& GetAllElements() { return elements_; }
        const BlockPtr& GetDataBlock() const { return dataBlock_; }
        // The types present, in order of first appearance.
        std::vector<QCDdataType> Types() const { return elements_.Keys(); }

    private:
        BlockPtr dataBlock_;
        MultiMapDictionary<QCDdataType, ElementPtr> elements_;
    };

    QCDFileFormat() = default;
    // Validates an existing ".qcd" file (case-sensitive extension), reading its header.
    explicit QCDFileFormat(FileHandlePtr path);

    bool IsValid() const { return validFile_; }
    const FileHandlePtr& GetPath() const { return currentFile_; }
    bool IsLoaded() const { return isLoaded_; }

    // CreateNewFile writes a new file with every chunk; SaveExisting rewrites the current file into
    // saveToFile with the held template (the header read from the file stays).
    void SaveFile(const FileHandlePtr& saveToFile, IFileWrapper* fileWrapper, QCDFileOptions fileOption,
                  QCDSaveSettings saveSetting);
    void RenameFile(const FileHandlePtr& saveToFile, IFileWrapper* fileWrapper);
    void CopyFile(const FileHandlePtr& saveToFile, IFileWrapper* fileWrapper);
    // Every chunk of a baked file; false when the file is missing, not baked or unreadable.
    bool LoadBakedCharacter();
    // Every chunk whatever the save setting (a pending file may still carry an earlier bake);
    // false when the file is missing or unreadable.
    bool LoadAllChunks();
    void LoadTemplate();
    // A text element of this file as text, by the file's version.
    std::string TextOf(std::span<const std::uint8_t> data) const;

    void AddItem(QCDdataParts part, BlockPtr block) { formattedData_[part] = std::move(block); }
    DataRepresentation GetItem(QCDdataParts part) const;
    bool HasItem(QCDdataParts part) const { return formattedData_.count(part) != 0; }
    std::optional<FileHeader> GetFileHeader() const { return fileHeader_; }
    void ClearData() { formattedData_.clear(); }
    void DeleteFile();
    std::uint64_t GetTotalBytesInFile() const;

    // The file's bytes as a new-file save writes them (chunks not held are written empty).
    Bytes SerializeToBytes(QCDSaveSettings saveSetting);

private:
    // Writing UTF-8 text into a version 3 file makes it a version 4 file.
    void UpgradeTextVersion();
    bool ValidateFile();
    bool ValidateDirectory(const FileHandlePtr& saveToFile, IFileWrapper* fileWrapper);
    void SerializeBlocks(const FileHandlePtr& saveToFile, IFileWrapper* fileWrapper, QCDSaveSettings saveSetting);
    void OverwriteExistingData(const FileHandlePtr& saveToFile, IFileWrapper* fileWrapper, bool createCopy);
    bool LoadBakedData();

    FileHandlePtr currentFile_;
    std::optional<FileHeader> fileHeader_;
    std::map<QCDdataParts, BlockPtr> formattedData_;
    bool validFile_ = false;
    bool isLoaded_ = false;
};

} // namespace qv
