#pragma once
// Locator of the creator item database and of the character library service.
#include "host/startup/ICreatorService.h"
#include "host/startup/IContentManager.h"

#include <functional>

namespace qv {

class CCItem;
class ICreatorStage;

class CharacterCreatorService {
public:
    static IContentManager<CCItem>* ContentDatabase();
    static void ProvideCreatorItemService(IContentManager<CCItem>* database);
    static ICreatorService* CreatorObjectService();
    static void ProvideCreatorObjectService(ICreatorService* service);
    // The same field, under the name the creator controller uses.
    static void ProvideCharacterObjectService(ICreatorService* service) { ProvideCreatorObjectService(service); }
    // The creator's stage, built on first use, for a bake outside the creator; none without a
    // creator. The source is asked each time: the stage may be rebuilt.
    static ICreatorStage* CreatorStage();
    static void ProvideCreatorStage(std::function<ICreatorStage*()> source);
};

} // namespace qv
