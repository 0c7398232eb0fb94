#pragma once
// Templates without "type" are of the application's own kind.
#include "characters/library/ICreatorPatchHandle.h"

namespace qv {

class FixTypes : public ICreatorPatchHandle {
public:
    bool Execute(CharacterReference& reference, QCDFileFormat& qcdFile, IFileWrapper& fileWrapper) override;
};

} // namespace qv
