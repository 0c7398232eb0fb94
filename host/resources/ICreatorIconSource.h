#pragma once
// What the page's icon requests need of the creator item catalogue. Called on the view kit's
// thread while the main thread may change the catalogue: implementations must make it safe to
// call from any thread.
#include <optional>
#include <string>

namespace qv {

class ICreatorIconSource {
public:
    virtual ~ICreatorIconSource() = default;
    // The SVG bytes of the item's variation icon for the layer (variationIcon) or of its main
    // icon; none when the catalogue has no item with that id.
    virtual std::optional<std::string> LoadSVG(const std::string& itemId, const std::string& layerId, bool variationIcon) = 0;
};

} // namespace qv
