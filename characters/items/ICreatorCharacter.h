#pragma once
// The character open in the creator, as the character library service reaches it.
#include <string>

namespace qv {

class ICreatorCharacter {
public:
    virtual ~ICreatorCharacter() = default;
    // Lets go of the part made from the item, so that its next use reads the new file.
    virtual void UnloadComponent(const std::string& itemId) = 0;
};

} // namespace qv
