#pragma once
// Loads the animation metadata archive: its first asset becomes an object carrying the animation
// metadata database, which stays in the scene, and the enabled actions and expressions become the
// records of the catalogue's database record.
#include "content/ContentBase.h"
#include "content/ContentLoadCommand.h"

namespace qv {

class LoadAnimationMetaData : public ContentLoadCommand<ContentBase> {
public:
    using ContentLoadCommand<ContentBase>::ContentLoadCommand;
    engine::Routine LoadContent() override;

private:
    static engine::Routine Run(LoadAnimationMetaData* self);
};

} // namespace qv
