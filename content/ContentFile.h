#pragma once
// The parsed name of an installed content file: id, a dot, the CRC-32 of the content in decimal,
// a dot and the extension ("base." is dropped from the id). And the copier that moves a
// downloaded file into a content folder.
#include "content/ContentTypes.h"
#include "host/files/IFileHandle.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class ContentFile {
public:
    // An empty checksum text, or one that is not an unsigned 32-bit decimal number, gives 0.
    ContentFile(FileHandlePtr fileData, std::string id, std::string_view checksumText);

    FileHandlePtr FileData;
    std::string ID;
    std::uint32_t Checksum = 0;
    ContentLocation DiskLocation = ContentLocation::BuiltinPath;

    void SetContentLocation(ContentLocation location) { DiskLocation = location; }
    void SetChecksum(std::uint32_t checksum) { Checksum = checksum; }

    // The regular expression the name is split at: a dot, decimal digits, a dot.
    static const char* ChecksumSplitter() { return "\\.(\\d+)\\."; }
    // Null when the file's name does not follow the naming rule.
    static std::shared_ptr<ContentFile> ParseContentFile(const FileHandlePtr& file);
    // A file on storage; the location is not used.
    static std::shared_ptr<ContentFile> ParseContentFile(const std::filesystem::path& file, ContentLocation location);
    // The pieces of a file name split at the checksum splitter, the digits kept as pieces.
    static std::vector<std::string> SplitName(std::string_view fileName);
    static std::uint32_t ParseChecksum(std::string_view text);
};

// Deletes the content file's file when there is one and it exists; a failure is logged only.
void DeleteContentFile(const ContentFile* file);

class ICopyContentFile {
public:
    virtual ~ICopyContentFile() = default;
    // Null when the copy's name does not follow the naming rule.
    virtual std::shared_ptr<ContentFile> CopyFile(const std::filesystem::path& inputPath, const std::string& outputName,
                                                  bool deleteSource) = 0;
};

class CopyContentFile : public ICopyContentFile {
public:
    static constexpr std::size_t BUFFER_SIZE = 1024;
    explicit CopyContentFile(std::filesystem::path destinationFolder) : destination_(std::move(destinationFolder)) {}
    // The output name must be a relative path that stays inside the destination folder; anything
    // else is refused (logged, null). The copy goes to a temporary beside the output and replaces
    // it only once complete; the source is deleted only then. Read and write failures are logged
    // and give null, with the old output and the source untouched.
    std::shared_ptr<ContentFile> CopyFile(const std::filesystem::path& inputPath, const std::string& outputName,
                                          bool deleteSource) override;

private:
    std::filesystem::path destination_;
};

} // namespace qv
