#pragma once
// Wraps a template manuscript, its thumbnail and its recordings in a record.
#include "content/ContentBase.h"
#include "content/ContentLoadCommand.h"

#include <vector>

namespace qv {

class LoadPlotContentCommand : public ContentLoadCommand<ContentBase> {
public:
    // The id is the file's name without extension; the checksum 0.
    LoadPlotContentCommand(FileHandlePtr file, FileHandlePtr thumbnail, std::vector<FileHandlePtr> recordings,
                           ContentLocation location, LoadPriority priority = LoadPriority::Normal);

    FileHandlePtr thumbnailFile;
    std::vector<FileHandlePtr> recordings;

    engine::Routine LoadContent() override;

private:
    static engine::Routine Run(LoadPlotContentCommand* self);
};

} // namespace qv
