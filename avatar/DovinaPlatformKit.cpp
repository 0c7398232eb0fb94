/*
 * Turns avatar text into metadata that a character loader can use. ParseMetadata parses the text,
 * empties property values that point outside the permitted hosts, then lays the rest over a fresh
 * default; text that does not parse gives a warning and null. AddCharacterLoader puts the loader
 * on an object and hands it metadata of the kit's own type.
 */
#include "avatar/DovinaPlatformKit.h"

#include "avatar/DovinaPlatformCharacterLoader.h"
#include "avatar/DovinaPlatformMetadata.h"
#include "avatarclient/DovinaAssetPath.h"
#include "avatarclient/DovinaService.h"
#include "engine/Log.h"
#include "engine/Object.h"

namespace qv {

void DovinaPlatformKit::RefuseOutsidePaths(DovinaMetadata& metadata) {
    // Outside text may name only the platform's hosts and the kit's own stores, never local files.
    const std::vector<std::string> hosts = {DovinaService::APIHost(), DovinaService::CDNHost(), DovinaService::AssetHost(), DovinaService::WebHost(),
                                            DovinaService::ContentsHost()};
    for (auto& property : metadata.Properties) {
        if (property.value.empty()) continue;
        std::string refused;
        if (!DovinaAssetPath::CreateFromOutside(property.value, hosts, refused)) {
            engine::Log::Warning("[DovinaPlatformKit] " + property.name + ": " + refused);
            // Only the offending value is emptied; the property itself and the rest of the avatar
            // go on.
            property.value.clear();
        }
    }
}

std::shared_ptr<IDovinaMetadata> DovinaPlatformKit::ParseMetadata(const std::string& text) {
    std::string error;
    std::unique_ptr<DovinaMetadata> parsed = DovinaMetadata::Parse(text, &error);
    if (!parsed) {
        engine::Log::Warning("[DovinaPlatformKit] " + error);
        return nullptr;
    }
    // Must come before Apply, which would otherwise carry refused values into the result.
    RefuseOutsidePaths(*parsed);
    // A fresh default with the text applied: every property is dirty for the first update.
    std::unique_ptr<DovinaMetadata> metadata = DovinaMetadata::CreateDefault();
    metadata->Apply(parsed.get());
    metadata->SetAllDirty();
    return std::make_shared<DovinaPlatformMetadata>(std::move(metadata));
}

IDovinaCharacterLoader* DovinaPlatformKit::AddCharacterLoader(engine::Object& host, std::shared_ptr<IDovinaMetadata> metadata) {
    auto* loader = host.AddComponent<DovinaPlatformCharacterLoader>();
    // Null, or another implementation of the interface, fails the cast and leaves the loader's
    // metadata as AddComponent made it.
    if (auto* kit = dynamic_cast<DovinaPlatformMetadata*>(metadata.get())) loader->metadata = kit->Copy();
    return loader;
}

} // namespace qv
