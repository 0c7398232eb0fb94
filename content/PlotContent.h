#pragma once
// A template manuscript shipped with the application, with its thumbnail and recordings; it copies
// itself into a user's manuscript store.
#include "content/ContentBase.h"

#include <vector>

namespace qv {

class PlotContent : public ContentBase {
public:
    PlotContent(std::string id, FileHandlePtr file, FileHandlePtr thumbnail, std::vector<FileHandlePtr> recordings,
                std::uint32_t crc32Checksum, ContentLocation loadLocation);

    FileHandlePtr thumbnailFile;
    std::vector<FileHandlePtr> recordings;

    bool Validate() const override { return FilePath && FilePath->Exists(); }
    engine::Json GetJsonRepresentation() const override { return nullptr; }
    ResourceType GetContentType() const override { return ResourceType::Plot; }
    // Nothing when the store has the document already. Worker threads: files only.
    void CopyContent(IFileWrapper& store) override;
};

} // namespace qv
