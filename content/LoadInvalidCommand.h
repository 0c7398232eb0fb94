#pragma once
// Wraps an unusable content file in an invalid record, so the catalogue knows its id and a
// download can replace it.
#include "content/ContentBase.h"
#include "content/ContentLoadCommand.h"

namespace qv {

class LoadInvalidCommand : public ContentLoadCommand<ContentBase> {
public:
    using ContentLoadCommand<ContentBase>::ContentLoadCommand;
    // Reports (id, InvalidContent with checksum 0, Invalid); no record when the file is missing.
    engine::Routine LoadContent() override;

private:
    static engine::Routine Run(LoadInvalidCommand* self);
};

} // namespace qv
