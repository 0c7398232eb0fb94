#pragma once
// Locator of the creator item database and of the character library service.
#include "host/startup/ICreatorService.h"
#include "host/startup/IContentManager.h"

namespace qv {

class CCItem;

class CharacterCreatorService {
public:
    static IContentManager<CCItem>* ContentDatabase();
    static void ProvideCreatorItemService(IContentManager<CCItem>* database);
    static ICreatorService* CreatorObjectService();
    static void ProvideCreatorObjectService(ICreatorService* service);
    // The same field, under the name the creator controller uses.
    static void ProvideCharacterObjectService(ICreatorService* service) { ProvideCreatorObjectService(service); }
};

} // namespace qv
