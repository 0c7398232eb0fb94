#pragma once
// Wraps a video file in its record; the checksum comes from the file's name.
#include "content/ContentBase.h"
#include "content/ContentLoadCommand.h"

namespace qv {

class LoadVideoContentCommand : public ContentLoadCommand<ContentBase> {
public:
    using ContentLoadCommand<ContentBase>::ContentLoadCommand;
    engine::Routine LoadContent() override;

private:
    static engine::Routine Run(LoadVideoContentCommand* self);
};

} // namespace qv
