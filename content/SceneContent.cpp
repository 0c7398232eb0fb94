/*
 * Turns scene metadata into a record of locations, camera, light and ambience settings, and later
 * into a live scene. The constructor does all the parsing: whole sections may be absent, but one
 * that is present must hold its required objects, or ContentRecordError leaves no record behind.
 * GetLocation and the listing then work on the parsed locations. CreateContentInstance loads the
 * content file and ties the live scene to this record.
 */
#include "content/SceneContent.h"

#include "content/ContentFileLoad.h"
#include "content/MetaJson.h"
#include "content/SceneInstance.h"

#include <algorithm>
#include <cctype>

namespace qv {
namespace {

namespace mj = meta_json;

// The colour object is required but its channels are not: {"r": 1} reads as red with green, blue
// and alpha all 0.
engine::Color ColorOf(const engine::Json& light, std::string_view key) {
    const engine::Json& c = mj::Required(light, key, "scene light");
    return {mj::Float(c, "r"), mj::Float(c, "g"), mj::Float(c, "b"), mj::Float(c, "a")};
}

// The adjacency list must be an array, though it may be empty. Position and rotation are required
// too; texts, numbers and flags fall back to defaults.
std::shared_ptr<LocationContent> ReadLocation(const engine::Json& l) {
    if (!l.is_object() || !l.contains("adjacents") || !l["adjacents"].is_array()) {
        throw ContentRecordError("scene location lacks \"adjacents\"");
    }
    std::vector<std::string> adjacents;
    for (const engine::Json& a : l["adjacents"]) adjacents.push_back(a.is_string() ? a.get<std::string>() : a.dump());
    const engine::Vector3 position = mj::Vector3(l, "Position", "scene location");
    const engine::Vector3 rotation = mj::Vector3(l, "Rotation", "scene location");
    engine::Vector2 bias;
    std::string extraAnimation;
    // The bias decides whether the animation is read at all: without "ExtraBias" an
    // "extraAnimationID" is ignored and stays empty, and the fallback name applies only when the
    // bias is there.
    if (mj::Has(l, "ExtraBias")) {
        bias = mj::Vector2(l, "ExtraBias", "scene location");
        extraAnimation = mj::Text(l, "extraAnimationID");
        if (extraAnimation.empty()) extraAnimation = "Idle02";
    }
    std::string extraID = mj::Text(l, "extraID");
    if (extraID.empty()) extraID = "RandomID";
    const bool walking = mj::Boolean(l, "walkingLocation").value_or(false);
    return std::make_shared<LocationContent>(mj::Text(l, "locationID"), mj::Text(l, "name"), mj::Text(l, "displayName"),
                                             mj::Text(l, "stance"), mj::Int(l, "type"), position, rotation,
                                             std::move(adjacents), std::move(extraAnimation), std::move(extraID), bias,
                                             walking);
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal takes its length from `a` and would run past
    // the end of a shorter `b`. The unsigned char parameters keep tolower from getting a negative
    // value, which is undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

} // namespace

SceneContent::SceneContent(FileHandlePtr file, const engine::Json& metadata, const BundleVersion* version,
                           std::uint32_t crc32Checksum, ContentLocation loadLocation)
    : ContentBase(std::move(file), version, crc32Checksum, loadLocation) {
    Type = ResourceType::Scene;
    if (!metadata.is_object()) throw ContentRecordError("scene metadata is not a JSON object");
    if (mj::Has(metadata, "General")) {
        const engine::Json& general = metadata["General"];
        ID = mj::Text(general, "ID");
        DisplayName = mj::Text(general, "DisplayName");
    }
    if (metadata.contains("Locations") && metadata["Locations"].is_array()) {
        // An empty array still creates the list, so "no locations given" and "none in the list"
        // stay distinguishable.
        Locations.emplace();
        for (const engine::Json& l : metadata["Locations"]) {
            auto location = ReadLocation(l);
            // One extra location is enough to switch extras on for the whole scene.
            if (location->LocationBehaviour == LocationDescription::Extra) extrasEnabled = true;
            Locations->push_back(std::move(location));
        }
    }
    // Only a text is considered, in any letter case; a JSON boolean leaves the member at its
    // default.
    if (mj::Has(metadata, "hasUserTexture") && metadata["hasUserTexture"].is_string()) {
        std::string flag = metadata["hasUserTexture"].get<std::string>();
        std::transform(flag.begin(), flag.end(), flag.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        hasUserTexture = flag == "true";
    }
    if (mj::Has(metadata, "CameraData")) {
        const engine::Json& camera = metadata["CameraData"];
        CameraData data;
        data.Position = mj::Vector3(camera, "Position", "scene camera data");
        data.Rotation = mj::Vector3(camera, "Rotation", "scene camera data");
        data.FOV = mj::Float(camera, "FOV");
        // Assigned once all parts are read, so the camera settings are either absent or filled in.
        // A missing FOV does not throw and is stored as 0.
        CameraMeta = data;
    }
    if (mj::Has(metadata, "Light")) {
        const engine::Json& light = metadata["Light"];
        LightData data;
        data.KeyLightColor = ColorOf(light, "KeyLightColor");
        data.AmbientColor = ColorOf(light, "Ambient");
        data.KeyLightIntensity = mj::Float(light, "KeyLightIntensity");
        LightMeta = data;
    }
    // The ambience settings are fixed here and not taken from the metadata. Live scenes of this
    // record are given this same shared object, so a change to it reaches all of them.
    audioMetaData = std::make_shared<AudioMetaData>();
    audioMetaData->Volume = AMBIENCE_VOLUME;
    audioMetaData->Loop = true;
    audioMetaData->Pitch = 1.0f;
    audioMetaData->Priority = 128.0f;
}

// Letter case is ignored, and of several matching IDs the first in metadata order wins. The
// pointer belongs to the list and must not outlive this record.
LocationContent* SceneContent::GetLocation(const std::string& id) const {
    if (!Locations) return nullptr;
    for (const auto& location : *Locations) {
        if (location && EqualsIgnoringCase(location->ID, id)) return location.get();
    }
    return nullptr;
}

engine::Json SceneContent::GetJsonRepresentation() const {
    if (!Validate()) return nullptr;
    engine::Json j = engine::Json::object();
    j["id"] = ID;
    j["name"] = DisplayName;
    j["type"] = "scene";
    j["preInstalled"] = FilePreInstalled();
    j["extrasEnabled"] = extrasEnabled;
    j["hasUserTexture"] = hasUserTexture;
    j["defaultVolume"] = static_cast<double>(AMBIENCE_VOLUME);
    engine::Json locations = engine::Json::array();
    if (Locations) {
        for (const auto& location : *Locations) {
            engine::Json entry = location ? location->GetJsonRepresentation() : engine::Json();
            // A location that gives null is left out of the listing, so the array can be shorter
            // than the record's own list.
            if (!entry.is_null()) locations.push_back(std::move(entry));
        }
    }
    j["locations"] = std::move(locations);
    return j;
}

engine::Routine SceneContent::CreateContentInstance(ManuscriptLoadState*, InstanceCallback callback) {
    // This record must stay alive across the wait, as its file handle is used afterwards.
    co_await engine::NextFrame{};
    NodePtr root = LoadWholeContentFile(FilePath);
    ContentInstancePtr instance;
    if (root) {
        // The scene receives a raw pointer to this record, and the reference stored next keeps
        // that pointer valid. lock() gives null, without throwing, when no shared_ptr owns the
        // record.
        auto scene = std::make_unique<SceneInstance>(std::move(root), ResourceType::Scene, this, audioMetaData);
        // A record replaced in the catalogue stays alive while its live scene does.
        scene->contentRecord = weak_from_this().lock();
        instance = std::move(scene);
    }
    if (callback) callback(std::move(instance));
}

} // namespace qv
