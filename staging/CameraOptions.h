#pragma once
// The camera choices sent to the editor page with an instruction: the camera types it may take,
// the scene's locations to stand at and to look at, and the current choice.
#include "staging/CameraTypes.h"
#include "staging/ILocationContent.h"

#include "engine/Json.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class CameraOptions {
public:
    using LocationList = std::vector<std::shared_ptr<const ILocationContent>>;

    CameraOptions(std::vector<CameraTypes> cameraTypes, LocationList locations, int selectedType,
                  std::string selectedLocation, std::string selectedLookat);

    // {"cameraTypes": [{"id", "name"}], "locations": [{"id", "name", "useLocations"}] (scene
    // locations), "lookat": [...] (scene locations and points of interest), "selectedType",
    // "selectedLocation", "selectedLookat"}.
    engine::Json SerializeToJObject() const;
    std::vector<CameraTypes> GetTypes() const { return cameraTypes; }
    int GetSelectedType() const { return selectedType; }
    const std::string& GetSelectedLocation() const { return selectedLocation; }
    const std::string& GetSelectedLookat() const { return selectedLookat; }

    // The display name; none for a value outside the table.
    static std::optional<std::string> GetNiceNameForType(int type);

private:
    std::vector<CameraTypes> cameraTypes;
    LocationList locations;
    int selectedType;
    std::string selectedLocation;
    std::string selectedLookat;
};

} // namespace qv
