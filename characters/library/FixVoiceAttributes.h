#pragma once
// Old voice entries held the voice in "voiceName" and the variation in "id".
#include "characters/library/ICreatorPatchHandle.h"

namespace qv {

class FixVoiceAttributes : public ICreatorPatchHandle {
public:
    bool Execute(CharacterReference& reference, QCDFileFormat& qcdFile, IFileWrapper& fileWrapper) override;
};

} // namespace qv
