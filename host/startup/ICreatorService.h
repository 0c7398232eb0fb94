#pragma once
// The character library service as the content installs see it.
#include <string>

namespace qv {

class ICreatorService {
public:
    virtual ~ICreatorService() = default;
    // A new copy of the item arrived: the character open in the creator lets go of its part
    // with that item id. Nothing happens without an open character.
    virtual void ItemDownloaded(const std::string& itemId) = 0;
};

} // namespace qv
