#pragma once
// The renderer's post-processing volumes by name, as the image filters switch them. The renderer
// provides the implementation: the volume is made on first use and the same one is answered
// afterwards; none for a name it does not hold.
#include <string>

namespace engine {
class PostProcessVolume;
}

namespace qv {

class IPostProcessingVolumeSource {
public:
    virtual ~IPostProcessingVolumeSource() = default;
    virtual engine::PostProcessVolume* GetVolume(const std::string& name) = 0;

    static IPostProcessingVolumeSource* Current();
    static void Provide(IPostProcessingVolumeSource* source);
};

} // namespace qv
