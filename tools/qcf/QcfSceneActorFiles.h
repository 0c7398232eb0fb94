#pragma once
// Writes scene and actor content files: the main object with its version stamp and meta component,
// and the marker, camera and face objects the scene and actor instances look for.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Json.h"
#include "engine/Vector3.h"
#include "tools/qcf/QcfContentBuilder.h"

namespace qv::tools {

struct VersionStamp {
    std::int32_t major = 1;
    std::int32_t minor = 0;
    std::int32_t fix = 0;
    std::string comment;
    std::int32_t year = 2024, month = 1, day = 1, hour = 0, minute = 0;
};

// A "BundleVersion" script with its "Version" and "Date" classes on `object`.
void AddBundleVersion(QcfContentBuilder& b, QcfContentBuilder::Handle object, const VersionStamp& stamp);

struct SceneFileSpec {
    std::string objectName = "Scene";
    engine::Json metadata;                // the SceneMeta "Data"
    std::optional<VersionStamp> version = VersionStamp{};
    std::vector<std::string> locationMarkers = {"Mark"};  // objects under "Locations"
    bool cameras = true;                  // a "Cameras" object
    std::optional<engine::Color> camera;  // a "Camera" object with a camera of this background
    bool floor = true;                    // a "Floor" object
    std::string cameraBehaviour;          // a CameraBehaviour component's Name when not empty
    std::string lookatBehaviour;
    std::vector<std::string> userTextureSurfaces;  // objects with a UserTexture each
};

Bytes SceneContentFile(const SceneFileSpec& spec);

struct ActorFileSpec {
    std::string objectName;   // the root object; the scene releases extras under this name or their id
    engine::Json metadata;    // the ActorMeta "Data"
    std::optional<VersionStamp> version = VersionStamp{};
    bool head = true;         // a "BaseHead" child
    std::string additiveAnimation;  // an AdditiveAnimationMeta when not empty
};

Bytes ActorContentFile(const ActorFileSpec& spec);

} // namespace qv::tools
