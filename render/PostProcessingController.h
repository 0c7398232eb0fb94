#pragma once
// The named post-processing volumes of the films' looks. The catalogue is read once at load; the
// live volume of a name is made under the "PostProcessing" object the first time it is asked for,
// and every caller of that name shares it (its weight and enabled state).
#include "render/PostProcessingDirectory.h"

#include "engine/PostProcessVolume.h"
#include "engine/Ref.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Material;
class Object;
} // namespace engine

namespace qv {

class PostProcessingController {
public:
    static constexpr const char* DIRECTORY_PATH = "PostProcessing/VolumeDirectory";

    struct VolumeInstanceTracker {
        engine::Json source;
        engine::Ref<engine::PostProcessVolume> instance;
    };

    // Loads the directory (when none is loaded), registers its names and makes the parent
    // object; also offers the volumes to the image filters. Throws std::runtime_error on two
    // entries of one name.
    static void GetInstanceAtLoad();
    // Null when no volume has that name.
    static engine::PostProcessVolume* GetVolume(const std::string& name);
    static void ClearAllVolumeInstances();
    // A new global post-render material with every effect off and "_Fade" 1. Throws
    // std::runtime_error without the "PreviewBlit" shader pack.
    static std::unique_ptr<engine::Material> GetQuorvanePPMaterial();

    // Forgets the directory, the trackers and the parent (the next load reads the asset again).
    static void Unload();
    static bool HasDirectory() { return volumeDirectory.has_value(); }

private:
    static inline std::optional<PostProcessingDirectory> volumeDirectory;
    static inline std::map<std::string, VolumeInstanceTracker> volumeTrackers;
    static inline engine::Ref<engine::Object> postProcessingParent;
};

} // namespace qv
