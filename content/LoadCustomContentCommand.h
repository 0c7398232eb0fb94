#pragma once
// Hands a record built elsewhere (the catalogue's "music.stopmusic") to the database like a loaded one.
#include "content/ContentBase.h"
#include "content/ContentLoadCommand.h"

namespace qv {

class LoadCustomContentCommand : public ContentLoadCommand<ContentBase> {
public:
    LoadCustomContentCommand(std::shared_ptr<ContentBase> record, LoadPriority priority);

    // Reports the record under its ID (Bundle); nothing to report without one.
    engine::Routine LoadContent() override;

    std::shared_ptr<ContentBase> content;

private:
    static engine::Routine Run(LoadCustomContentCommand* self);
};

} // namespace qv
