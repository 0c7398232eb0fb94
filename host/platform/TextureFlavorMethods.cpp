/*
 * Maps a texture format name to its enumerator, lowering ASCII letters by hand so that the result
 * does not depend on the process locale.
 */
#include "host/platform/TextureFlavorMethods.h"

#include <string>

namespace qv {

TextureFlavor TextureFlavorMethods::FromString(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower == "pvrtc") return TextureFlavor::PVRTC;
    if (lower == "astc") return TextureFlavor::ASTC;
    if (lower == "etc1") return TextureFlavor::ETC1;
    return TextureFlavor::ETC2;
}

} // namespace qv
