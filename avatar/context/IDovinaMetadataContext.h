#pragma once
// What the room renderer and the sticker cache need of an avatar context: its metadata and the
// platform user it belongs to. The avatar context implements it.
#include <string>

namespace qv {

class DovinaMetadata;

class IDovinaMetadataContext {
public:
    virtual ~IDovinaMetadataContext() = default;
    // Null before the context has metadata.
    virtual const DovinaMetadata* Metadata() const = 0;
    virtual std::string UserId() const = 0;
};

} // namespace qv
