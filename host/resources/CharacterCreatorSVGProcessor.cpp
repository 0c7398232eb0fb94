/*
 * Answers icon requests whose parameters stand in the path instead of a query. Process cuts the
 * address down to its key and value pairs, checks the kind and both ids, and asks the catalogue
 * for the icon. The MIME type is then read from the first bytes of the result, because the address
 * ends in ".svg" whatever the icon really is.
 */
#include "host/resources/CharacterCreatorSVGProcessor.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>

namespace qv {

CharacterCreatorSVGProcessor::CharacterCreatorSVGProcessor(IconSource icons)
    : ResourceProcessorBase("CharacterCreatorSVGProcessor", CACHE_TIME), icons_(std::move(icons)) {}

bool CharacterCreatorSVGProcessor::Process(IWrappedResourceResponse& response) {
    std::string url = response.SourceURL();
    if (url.empty()) return false;
    // Everything from the first ".svg" on goes, a query included. Otherwise the extension would
    // end up in the variation id, the last pair of the usual address.
    if (const auto svg = url.find(".svg"); svg != std::string::npos) url.erase(svg);
    const std::optional<ResourceAddress> address = ResourceAddress::Parse(url);
    if (!address || !address->IsOwnPage()) return false;
    const std::optional<std::string> path = UnescapeAddressPart(address->path);
    if (!path) return false;
    // The pairs are the last part of the path: a base address may stand in front of "type=".
    const auto slash = path->find_last_of('/');
    const std::string pairsText = slash == std::string::npos ? *path : path->substr(slash + 1);

    std::map<std::string, std::string> pairs;
    std::size_t start = 0;
    // With no further '&', min turns npos into the text's length, and start then passes it and
    // ends the loop. The <= gives a trailing '&' one more, empty piece, stored under the empty
    // key.
    while (start <= pairsText.size()) {
        const std::size_t end = std::min(pairsText.find('&', start), pairsText.size());
        const std::string piece = pairsText.substr(start, end - start);
        const auto equals = piece.find('=');
        // A value counts only with exactly one '='. "item=a=b" stores an empty value for "item",
        // which the dotted check refuses later; a piece without '=' becomes a key with an empty
        // value.
        const bool twoParts = equals != std::string::npos && piece.find('=', equals + 1) == std::string::npos;
        const std::string key = piece.substr(0, equals);
        const std::string value = twoParts ? piece.substr(equals + 1) : std::string();
        // emplace does not overwrite, so a repeated key, even with the same value, refuses the
        // request instead of one value silently winning.
        if (!pairs.emplace(key, value).second) return false;
        start = end + 1;
    }

    const auto type = pairs.find("type");
    const auto item = pairs.find("item");
    const auto variation = pairs.find("variation");
    if (type == pairs.end() || item == pairs.end() || variation == pairs.end()) return false;
    // Main and voice icons are loaded alike; only a variation icon sets the flag passed to
    // LoadSVG.
    bool variationIcon = false;
    if (type->second == "CCVariationIcon") {
        variationIcon = true;
    } else if (type->second != "CCMainIcon" && type->second != "CCVoiceIcon") {
        return false;
    }
    // Item and variation ids are dotted ("model.female.hair.bob"); they only ever key the catalogue.
    auto dotted = [](const std::string& id) {
        return !id.empty() && id.front() != '.' && std::all_of(id.begin(), id.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
        });
    };
    if (!dotted(item->second) || !dotted(variation->second)) return false;
    ICreatorIconSource* icons = icons_ ? icons_() : nullptr;
    if (!icons) return false;
    const std::optional<std::string> svg = icons->LoadSVG(item->second, variation->second, variationIcon);
    if (!svg) return false;
    // Voice icons are the voice's own picture files, which may be PNG or JPEG.
    const auto startsWith = [&svg](std::string_view magic) { return svg->compare(0, magic.size(), magic) == 0; };
    if (startsWith("\x89PNG\r\n\x1a\n")) {
        response.SetMimeType("image/png");
    } else if (startsWith("\xff\xd8\xff")) {
        response.SetMimeType("image/jpeg");
    } else {
        response.SetMimeType("image/svg+xml");
    }
    return SendDataToWebKit(svg, response);
}

} // namespace qv
