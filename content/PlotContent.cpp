/*
 * Copies a shipped manuscript into a store: the document first, then its thumbnail, then its
 * recordings into a folder named after the record's ID. Presence of the document decides whether
 * anything is copied at all.
 */
#include "content/PlotContent.h"

#include "engine/Log.h"
#include "host/files/IFileWrapper.h"

namespace qv {
namespace {

// A store that returns no target file makes this a silent no-op.
void CopyInto(IFileHandle& source, IFileWrapper& store, const std::string& name) {
    FileHandlePtr target = store.CreateFile(name);
    if (target) source.CopyFile(*target);
}

} // namespace

PlotContent::PlotContent(std::string id, FileHandlePtr file, FileHandlePtr thumbnail,
                         std::vector<FileHandlePtr> recordingFiles, std::uint32_t crc32Checksum,
                         ContentLocation loadLocation)
    : ContentBase(std::move(file), loadLocation), thumbnailFile(std::move(thumbnail)),
      recordings(std::move(recordingFiles)) {
    ID = std::move(id);
    CRC32Checksum = crc32Checksum;
    Type = ResourceType::Plot;
}

void PlotContent::CopyContent(IFileWrapper& store) {
    try {
        if (!FilePath || !FilePath->Exists()) return;
        if (store.FindFile("", FilePath->Name())) return;
        CopyInto(*FilePath, store, FilePath->Name());
        if (thumbnailFile && !store.FindFile("", thumbnailFile->Name())) CopyInto(*thumbnailFile, store, thumbnailFile->Name());
        for (const FileHandlePtr& recording : recordings) {
            // Recordings are looked up in the ID folder, the document and thumbnail at the top
            // level.
            if (!recording || store.FindFile(ID, recording->Name())) continue;
            const std::optional<std::string> folder = store.CreateDirectory(ID);
            if (folder && !folder->empty()) CopyInto(*recording, store, ID + "/" + recording->Name());
        }
    } catch (const std::exception& e) {
        // The exception ends here, so a caller sees no failure; files copied before it stay in the
        // store.
        engine::Log::Error(std::string("Copying template manuscript ") + ID + " failed: " + e.what());
    }
}

} // namespace qv
