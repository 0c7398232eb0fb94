#pragma once
// What the page's thumbnail requests need of the manuscript library: whether it is listing, and
// the thumbnail file of a manuscript it knows. Read on the main thread.
#include "host/files/IFileHandle.h"

#include <string>

namespace qv {

class IManuscriptThumbnailLibrary {
public:
    virtual ~IManuscriptThumbnailLibrary() = default;
    virtual bool IsListingManuscripts() const = 0;
    // Null when the library does not know the manuscript or it has no thumbnail.
    virtual FileHandlePtr GetManuscriptThumbnail(const std::string& manuscriptId) = 0;
};

} // namespace qv
