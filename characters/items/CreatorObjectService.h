#pragma once
// The character library service: what it does for the character open in the creator. The
// creator opens and closes the character; the service only follows it.
#include "characters/items/ICreatorCharacter.h"
#include "host/startup/ICreatorService.h"

#include <memory>
#include <string>

namespace qv {

class CreatorObjectService : public ICreatorService {
public:
    // The service the program installs.
    static CreatorObjectService& Shared();

    void SetActiveCharacter(std::weak_ptr<ICreatorCharacter> character) { activeCharacter_ = std::move(character); }
    void ItemDownloaded(const std::string& itemId) override;

private:
    std::weak_ptr<ICreatorCharacter> activeCharacter_;
};

} // namespace qv
