/*
 * Turns the directory asset into a list of named volumes in asset order. A bad entry costs only
 * itself, while an asset without the list gives an empty directory instead of an exception.
 */
#include "render/PostProcessingDirectory.h"

#include "engine/Log.h"

namespace qv {

PostProcessingDirectory PostProcessingDirectory::FromJson(const engine::Json& asset) {
    PostProcessingDirectory directory;
    const auto list = asset.is_object() ? asset.find("namedVolumes") : asset.end();
    // The object test comes first, so the iterator is looked at only when it came from a real
    // lookup.
    if (!asset.is_object() || list == asset.end() || !list->is_array()) {
        engine::Log::Error("Volume directory has no list of named volumes");
        return directory;
    }
    for (const engine::Json& entry : *list) {
        const auto name = entry.is_object() ? entry.find("Name") : entry.end();
        const auto volume = entry.is_object() ? entry.find("Volume") : entry.end();
        if (!entry.is_object() || name == entry.end() || !name->is_string() || volume == entry.end() ||
            !volume->is_object()) {
            engine::Log::Error("Volume directory entry without a name or a volume: " + entry.dump());
            // The remaining entries are still read.
            continue;
        }
        directory.namedVolumes.push_back({name->get<std::string>(), *volume});
    }
    return directory;
}

// The pointer leads into namedVolumes, so it is valid only while the directory lives and its list
// is not replaced. Two entries of one name are both kept, and the earlier one is found.
const engine::Json* PostProcessingDirectory::GetVolume(std::string_view name) const {
    for (const NamedPostProcessVolume& entry : namedVolumes) {
        if (entry.Name == name) return &entry.Volume;
    }
    return nullptr;
}

} // namespace qv
