/*
 * Bundles a manuscript with its thumbnail and recordings into one PlotContent. The constructor
 * derives the id and stores the extra files; Run then checks the manuscript alone for existence,
 * and passes the thumbnail and recordings on unchecked.
 */
#include "content/LoadPlotContentCommand.h"

#include "content/PlotContent.h"

#include <filesystem>

namespace qv {

LoadPlotContentCommand::LoadPlotContentCommand(FileHandlePtr file, FileHandlePtr thumbnail,
                                               std::vector<FileHandlePtr> recordingFiles, ContentLocation location,
                                               LoadPriority priority)
    : ContentLoadCommand<ContentBase>(std::string(), 0, priority), thumbnailFile(std::move(thumbnail)),
      recordings(std::move(recordingFiles)) {
    if (!file) return;
    // Only the last extension is dropped, and the folder does not count: "plots/intro.v2.txt"
    // gives "intro.v2", so manuscripts of the same name in different folders share an id.
    const std::string id = std::filesystem::path(file->InternalPath()).stem().string();
    FileHandle = std::make_shared<ContentFile>(file, id, "0");
    FileHandle->SetContentLocation(location);
}

engine::Routine LoadPlotContentCommand::LoadContent() { return Run(this); }

engine::Routine LoadPlotContentCommand::Run(LoadPlotContentCommand* self) {
    self->IsActive = true;
    const std::shared_ptr<ContentFile>& file = self->FileHandle;
    const std::string id = file ? file->ID : std::string();
    std::shared_ptr<ContentBase> record;
    if (file && file->FileData && file->FileData->Exists()) {
        record = std::make_shared<PlotContent>(id, file->FileData, self->thumbnailFile, self->recordings, 0u,
                                               file->DiskLocation);
    }
    self->Report(id, std::move(record), ContentLoadType::Plot);
    co_return;
}

} // namespace qv
