/*
 * Reports exactly once on either path, under the file's id or an empty one without a file. A file
 * that is missing gives a null record; otherwise AnimatorContent receives the handle and location.
 */
#include "content/LoadAnimatorCommand.h"

#include "content/AnimatorContent.h"

namespace qv {

engine::Routine LoadAnimatorCommand::LoadContent() { return Run(this); }

engine::Routine LoadAnimatorCommand::Run(LoadAnimatorCommand* self) {
    self->IsActive = true;
    const std::shared_ptr<ContentFile>& file = self->FileHandle;
    const std::string id = file ? file->ID : std::string();
    std::shared_ptr<ContentBase> record;
    if (file && file->FileData && file->FileData->Exists()) {
        record = std::make_shared<AnimatorContent>(id, file->FileData, file->DiskLocation);
    }
    self->Report(id, std::move(record), ContentLoadType::Animator);
    co_return;
}

} // namespace qv
