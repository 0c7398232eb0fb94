/*
 * Reports a VideoContent carrying the file's own checksum and location, or a null record if the
 * file does not exist. Nothing is awaited on the way, so the whole load completes in one step.
 */
#include "content/LoadVideoContentCommand.h"

#include "content/VideoContent.h"

namespace qv {

engine::Routine LoadVideoContentCommand::LoadContent() { return Run(this); }

engine::Routine LoadVideoContentCommand::Run(LoadVideoContentCommand* self) {
    self->IsActive = true;
    const std::shared_ptr<ContentFile>& file = self->FileHandle;
    const std::string id = file ? file->ID : std::string();
    std::shared_ptr<ContentBase> record;
    if (file && file->FileData && file->FileData->Exists()) {
        record = std::make_shared<VideoContent>(id, file->FileData, file->Checksum, file->DiskLocation);
    }
    self->Report(id, std::move(record), ContentLoadType::Video);
    co_return;
}

} // namespace qv
