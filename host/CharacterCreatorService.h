#pragma once
// Locator of the creator item database (and, with the characters subsystem, the character library).
#include "host/ContentLoaderBase.h"

namespace qv {

class CharacterCreatorService {
public:
    static ContentLoaderBase* ContentDatabase();
    static void ProvideCreatorItemService(ContentLoaderBase* database);
};

} // namespace qv
