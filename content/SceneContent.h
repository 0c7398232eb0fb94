#pragma once
// A location set in which the film's actors are placed: its locations, its own camera, its light
// and the settings of its ambience sound, read from the scene meta component's JSON.
#include "content/AudioMetaData.h"
#include "content/ContentBase.h"
#include "content/LightData.h"
#include "content/LocationContent.h"
#include "content/CameraData.h"

#include <memory>
#include <optional>
#include <vector>

namespace qv {

class SceneContent : public ContentBase, public std::enable_shared_from_this<SceneContent> {
public:
    static constexpr float AMBIENCE_VOLUME = 0.05f;

    // Throws ContentRecordError when a location lacks "adjacents", "Position" or "Rotation", the
    // camera data its position or rotation, or the light one of its colours.
    SceneContent(FileHandlePtr file, const engine::Json& metadata, const BundleVersion* version,
                 std::uint32_t crc32Checksum, ContentLocation loadLocation);

    // Null when the metadata has no "Locations" array.
    std::optional<std::vector<std::shared_ptr<LocationContent>>> Locations;
    std::optional<CameraData> CameraMeta;
    std::optional<LightData> LightMeta;
    std::shared_ptr<AudioMetaData> audioMetaData;
    bool extrasEnabled = false;
    bool hasUserTexture = false;

    // The first location whose id equals `id` ignoring case.
    LocationContent* GetLocation(const std::string& id) const;

    bool Validate() const override { return Date && Version; }
    engine::Json GetJsonRepresentation() const override;
    ResourceType GetContentType() const override { return ResourceType::Scene; }
    // Waits one frame, loads the whole content file and builds a scene instance (null without a tree).
    engine::Routine CreateContentInstance(ManuscriptLoadState* manuscriptLoadState, InstanceCallback callback) override;
};

} // namespace qv
