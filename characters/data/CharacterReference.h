#pragma once
// A saved character: its template, its character data file and its thumbnail (either file none for
// a character not yet saved). Shared by the character registry and the actor records.
#include "characters/data/ExtendedJObject.h"
#include "host/files/IFileHandle.h"

#include <memory>

namespace qv {

class CharacterReference {
public:
    std::shared_ptr<ExtendedJObject> JSONTemplate;
    FileHandlePtr CharacterFile;
    FileHandlePtr ThumbnailFile;
};

} // namespace qv
