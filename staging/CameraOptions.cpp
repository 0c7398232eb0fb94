/*
 * Builds the JSON that offers camera choices to the editor page. The constructor only stores its
 * arguments; SerializeToJObject names the types and sorts the locations into two lists by kind on
 * each call. The current selection is passed through without being checked against those lists.
 */
#include "staging/CameraOptions.h"

#include <array>

namespace qv {

namespace {

// Indexed by the CameraTypes value, so the order must follow the enum, and a new type needs its
// name at the same position.
constexpr std::array<const char*, 11> NICE_NAMES = {
    "default",       "establishing shot", "in dialogue mode", "in interaction mode",
    "moving right",  "moving left",       "moving forward",   "moving backward",
    "wide shot",     "still",             "skipping establishing shot",
};

// The moving and still shots stand at a location.
bool UsesLocations(int type) { return (type >= 4 && type <= 7) || type == 9; }

// A type without a name is written as null, so the "name" key is still there.
engine::Json NameOrNull(int type) {
    auto name = CameraOptions::GetNiceNameForType(type);
    return name ? engine::Json(*name) : engine::Json(nullptr);
}

} // namespace

CameraOptions::CameraOptions(std::vector<CameraTypes> types, LocationList locationList, int selected,
                             std::string location, std::string lookat)
    : cameraTypes(std::move(types)), locations(std::move(locationList)), selectedType(selected),
      selectedLocation(std::move(location)), selectedLookat(std::move(lookat)) {}

std::optional<std::string> CameraOptions::GetNiceNameForType(int type) {
    if (type < 0 || type >= static_cast<int>(NICE_NAMES.size())) return std::nullopt;
    return std::string(NICE_NAMES[static_cast<std::size_t>(type)]);
}

engine::Json CameraOptions::SerializeToJObject() const {
    engine::Json types = engine::Json::array();
    for (CameraTypes type : cameraTypes) {
        const int id = static_cast<int>(type);
        types.push_back({{"id", id}, {"name", NameOrNull(id)}});
    }
    // Taken from the selected type and not from the location, so all entries carry the same value.
    // With type 5 selected it is true, with type 8 false.
    const bool useLocations = UsesLocations(selectedType);
    engine::Json standAt = engine::Json::array();
    engine::Json lookAt = engine::Json::array();
    for (const auto& location : locations) {
        if (!location) continue;
        const LocationDescription kind = location->LocationBehaviour();
        engine::Json entry = {{"id", location->ID()}, {"name", location->Name()}, {"useLocations", useLocations}};
        // A scene location goes into both lists, so it is copied here before being moved below. A
        // point of interest is only looked at, and other kinds are left out.
        if (kind == LocationDescription::SceneLocation) standAt.push_back(entry);
        if (kind == LocationDescription::SceneLocation || kind == LocationDescription::PointOfInterest) {
            lookAt.push_back(std::move(entry));
        }
    }
    engine::Json result = engine::Json::object();
    result["cameraTypes"] = std::move(types);
    result["locations"] = std::move(standAt);
    result["lookat"] = std::move(lookAt);
    result["selectedType"] = selectedType;
    result["selectedLocation"] = selectedLocation;
    result["selectedLookat"] = selectedLookat;
    return result;
}

} // namespace qv
