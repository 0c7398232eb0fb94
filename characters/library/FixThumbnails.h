#pragma once
// Old templates carried their thumbnail in "icon" as Base64 PNG text: it becomes a file named
// like the character file, and "icon" its address.
#include "characters/library/ICreatorPatchHandle.h"

namespace qv {

class FixThumbnails : public ICreatorPatchHandle {
public:
    bool Execute(CharacterReference& reference, QCDFileFormat& qcdFile, IFileWrapper& fileWrapper) override;
};

} // namespace qv
