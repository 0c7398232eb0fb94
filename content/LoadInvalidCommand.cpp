/*
 * Reports an InvalidContent for a file that exists and a null record otherwise, under the same id
 * in both cases.
 */
#include "content/LoadInvalidCommand.h"

namespace qv {

engine::Routine LoadInvalidCommand::LoadContent() { return Run(this); }

engine::Routine LoadInvalidCommand::Run(LoadInvalidCommand* self) {
    self->IsActive = true;
    const std::shared_ptr<ContentFile>& file = self->FileHandle;
    const std::string id = file ? file->ID : std::string();
    if (!file || !file->FileData || !file->FileData->Exists()) {
        self->Report(id, nullptr, ContentLoadType::Invalid);
        co_return;
    }
    // Changes the ContentFile itself, so its checksum agrees with the 0 given to the record.
    file->SetChecksum(0);
    self->Report(id, std::make_shared<InvalidContent>(id, file->FileData, 0u, file->DiskLocation), ContentLoadType::Invalid);
}

} // namespace qv
