#pragma once
// The preview's post-processing volumes of the image filters, by name: each is a scene object of
// that name with its volume, made switched off on first use, the same one answered afterwards.
#include "staging/IPostProcessingVolumeSource.h"

#include "engine/Ref.h"

#include <map>
#include <string>

namespace engine {
class Scene;
}

namespace qv {

class PostProcessingVolumes : public IPostProcessingVolumeSource {
public:
    explicit PostProcessingVolumes(engine::Scene& scene) : scene_(scene) {}

    // None for a name that is not one of the filters' volumes.
    engine::PostProcessVolume* GetVolume(const std::string& name) override;
    static bool Holds(const std::string& name);

private:
    engine::Scene& scene_;
    std::map<std::string, engine::Ref<engine::PostProcessVolume>> volumes_;
};

} // namespace qv
