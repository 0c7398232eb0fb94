#pragma once
// Serves the thumbnails of manuscripts ("/manuscriptThumb/<id>.png") and of characters
// ("/characterThumb/<name>_<id>.png") to the application's own page. Passes wait while either
// library is listing.
#include "host/resources/ICharacterThumbnailLibrary.h"
#include "host/resources/IManuscriptThumbnailLibrary.h"
#include "host/resources/ResourceProcessorBase.h"

#include <functional>

namespace qv {

class ThumbnailAssetProcessor : public ResourceProcessorBase {
public:
    static constexpr int CACHE_TIME = 300;
    using ManuscriptLibrary = std::function<IManuscriptThumbnailLibrary*()>;
    using CharacterLibrary = std::function<ICharacterThumbnailLibrary*()>;

    // The libraries are looked up for every pass and request; an empty function or null is none.
    ThumbnailAssetProcessor(ManuscriptLibrary manuscripts, CharacterLibrary characters);

    void ProcessResponses() override;
    bool Process(IWrappedResourceResponse& response) override;

private:
    ManuscriptLibrary manuscripts_;
    CharacterLibrary characters_;
};

} // namespace qv
