#pragma once
// Hair and shoes became items of gender "neutral": one entry is renamed per run.
#include "characters/library/ICreatorPatchHandle.h"

namespace qv {

class FixNeutralItems : public ICreatorPatchHandle {
public:
    bool Execute(CharacterReference& reference, QCDFileFormat& qcdFile, IFileWrapper& fileWrapper) override;
};

} // namespace qv
