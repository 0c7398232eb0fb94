#include "characters/items/CreatorObjectService.h"

namespace qv {

CreatorObjectService& CreatorObjectService::Shared() {
    static CreatorObjectService service;
    return service;
}

void CreatorObjectService::ItemDownloaded(const std::string& itemId) {
    if (std::shared_ptr<ICreatorCharacter> character = activeCharacter_.lock()) character->UnloadComponent(itemId);
}

} // namespace qv
