#pragma once
// What the page's thumbnail requests need of the character library: whether it is listing, and
// the thumbnail file of a character reference. Read on the main thread.
#include "host/files/IFileHandle.h"

#include <string>

namespace qv {

class ICharacterThumbnailLibrary {
public:
    virtual ~ICharacterThumbnailLibrary() = default;
    virtual bool IsListingCharacters() const = 0;
    // Null when there is no character reference of that id or it has no thumbnail file.
    virtual FileHandlePtr GetCharacterThumbnail(const std::string& characterId) = 0;
};

} // namespace qv
