#pragma once
// Locator of the creator item database (and, with the characters subsystem, the character library).
#include "host/startup/IContentManager.h"

namespace qv {

class CCItem;

class CharacterCreatorService {
public:
    static IContentManager<CCItem>* ContentDatabase();
    static void ProvideCreatorItemService(IContentManager<CCItem>* database);
};

} // namespace qv
