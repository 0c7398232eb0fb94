/*
 * Finds or makes the scene's volume for a filter name, checking the name against the filter
 * factory's own before the scene is touched.
 */
#include "app/PostProcessingVolumes.h"

#include "staging/FilterFactory.h"
#include "staging/FilterType.h"

#include "engine/Object.h"
#include "engine/PostProcessVolume.h"
#include "engine/Scene.h"

namespace qv {

bool PostProcessingVolumes::Holds(const std::string& name) {
    for (FilterType type : {FilterType::BlackAndWhite, FilterType::Sepia, FilterType::Blur, FilterType::Bloom,
                            FilterType::Seventies, FilterType::Vignette}) {
        if (FilterFactory::VolumeNameOf(static_cast<int>(type)) == name) return true;
    }
    return false;
}

engine::PostProcessVolume* PostProcessingVolumes::GetVolume(const std::string& name) {
    // Checked before the map's operator[], which would otherwise leave an entry for an unknown
    // name.
    if (!Holds(name)) return nullptr;
    // An empty reference, as on the first request, falls through to creation.
    if (engine::PostProcessVolume* known = volumes_[name].Get()) return known;
    engine::Object* object = scene_.CreateObject(name);
    auto* volume = object->AddComponent<engine::PostProcessVolume>();
    volume->SetEnabled(false);
    volumes_[name] = volume;
    return volume;
}

} // namespace qv
