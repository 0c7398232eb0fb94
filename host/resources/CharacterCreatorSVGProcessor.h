#pragma once
// Serves the icons of creator items ("type=<kind>&item=<id>&variation=<layer>.svg") to the
// application's own page. Its passes run on the view kit's thread, so the page never waits a
// frame for an icon.
#include "host/resources/ICreatorIconSource.h"
#include "host/resources/ResourceProcessorBase.h"

#include <functional>

namespace qv {

class CharacterCreatorSVGProcessor : public ResourceProcessorBase {
public:
    static constexpr int CACHE_TIME = 60;
    using IconSource = std::function<ICreatorIconSource*()>;

    // The catalogue is looked up for every request, from any thread; an empty function or null
    // is none.
    explicit CharacterCreatorSVGProcessor(IconSource icons);

    bool Process(IWrappedResourceResponse& response) override;

private:
    IconSource icons_;
};

} // namespace qv
