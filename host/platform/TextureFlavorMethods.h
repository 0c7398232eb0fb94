#pragma once
#include "host/platform/TextureFlavor.h"

#include <string_view>

namespace qv {

class TextureFlavorMethods {
public:
    // Case-insensitive "pvrtc", "astc" or "etc1"; anything else is ETC2.
    static TextureFlavor FromString(std::string_view text);
};

} // namespace qv
