/*
 * Reports a record given at construction, without reading a file. The ContentFile made for it has
 * a null file handle and carries just the record's id and its checksum as decimal text.
 */
#include "content/LoadCustomContentCommand.h"

#include <string>

namespace qv {

LoadCustomContentCommand::LoadCustomContentCommand(std::shared_ptr<ContentBase> record, LoadPriority priority)
    : ContentLoadCommand<ContentBase>(std::string(), 0u, priority), content(std::move(record)) {
    if (content) FileHandle = std::make_shared<ContentFile>(nullptr, content->ID, std::to_string(content->CRC32Checksum));
}

engine::Routine LoadCustomContentCommand::LoadContent() { return Run(this); }

engine::Routine LoadCustomContentCommand::Run(LoadCustomContentCommand* self) {
    self->IsActive = true;
    if (!self->content) {
        self->Report(std::string(), nullptr, ContentLoadType::Bundle);
        co_return;
    }
    // Passed without a move, so the command's public content pointer stays set after the report.
    self->Report(self->content->ID, self->content, ContentLoadType::Bundle);
}

} // namespace qv
