#pragma once
// Wraps an animator archive in its record without reading it.
#include "content/ContentBase.h"
#include "content/ContentLoadCommand.h"

namespace qv {

class LoadAnimatorCommand : public ContentLoadCommand<ContentBase> {
public:
    using ContentLoadCommand<ContentBase>::ContentLoadCommand;
    engine::Routine LoadContent() override;

private:
    static engine::Routine Run(LoadAnimatorCommand* self);
};

} // namespace qv
