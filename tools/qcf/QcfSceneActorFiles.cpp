/*
 * Turns a scene or actor spec into the bytes of one content file. Both functions follow the same
 * path: a fresh builder for the file type, a main object under its root, scripts on that object,
 * child objects below it, then Build. Handles returned by the builder link each step to its
 * parent, so a parent has to be added before anything placed on it. No state is kept between
 * calls.
 */
#include "tools/qcf/QcfSceneActorFiles.h"

#include "tools/qcf/QcfAssetBuilder.h"

namespace qv::tools {

// Both classes hang on the one script as siblings, and their fields are then added through the
// class handles.
void AddBundleVersion(QcfContentBuilder& b, QcfContentBuilder::Handle object, const VersionStamp& stamp) {
    const auto script = b.AddScript(object, "BundleVersion");
    const auto version = b.AddClass(script, "EngineVersion", "qv", "Version");
    b.AddPrimitive(version, "Comment", stamp.comment);
    b.AddPrimitive(version, "VersionMajor", stamp.major);
    b.AddPrimitive(version, "VersionMinor", stamp.minor);
    b.AddPrimitive(version, "Fix", stamp.fix);
    const auto date = b.AddClass(script, "ExportDate", "qv", "Date");
    b.AddPrimitive(date, "Year", stamp.year);
    b.AddPrimitive(date, "Month", stamp.month);
    b.AddPrimitive(date, "Day", stamp.day);
    b.AddPrimitive(date, "Hour", stamp.hour);
    b.AddPrimitive(date, "Minute", stamp.minute);
}

Bytes SceneContentFile(const SceneFileSpec& spec) {
    QcfContentBuilder b(QCFfileType::Scene);
    const auto main = b.AddObject(b.Root(), spec.objectName);
    b.AddTransform(main, {}, {});
    // The spec starts with a default stamp, so a file without one needs version reset to nullopt.
    if (spec.version) AddBundleVersion(b, main, *spec.version);
    const auto meta = b.AddScript(main, "SceneMeta");
    b.AddPrimitive(meta, "Data", spec.metadata.dump());
    // An empty name leaves out the whole component, not just its Name field.
    if (!spec.cameraBehaviour.empty()) {
        b.AddPrimitive(b.AddScript(main, "CameraBehaviour"), "Name", spec.cameraBehaviour);
    }
    if (!spec.lookatBehaviour.empty()) {
        b.AddPrimitive(b.AddScript(main, "LookatBehaviour"), "Name", spec.lookatBehaviour);
    }
    // With no markers the "Locations" parent is left out too; otherwise children follow list
    // order.
    if (!spec.locationMarkers.empty()) {
        const auto locations = b.AddObject(main, "Locations");
        b.AddTransform(locations, {}, {});
        for (const std::string& name : spec.locationMarkers) b.AddTransform(b.AddObject(locations, name), {}, {});
    }
    if (spec.cameras) b.AddTransform(b.AddObject(main, "Cameras"), {}, {});
    if (spec.camera) {
        // Wraps the same builder, so the camera lands in this file.
        QcfAssetBuilder assets(b);
        const auto camera = b.AddObject(main, "Camera");
        b.AddTransform(camera, {}, {});
        assets.AddCamera(camera, *spec.camera, 40.0f, 1.5f);
    }
    if (spec.floor) b.AddTransform(b.AddObject(main, "Floor"), {}, {});
    for (const std::string& name : spec.userTextureSurfaces) {
        const auto surface = b.AddObject(main, name);
        b.AddTransform(surface, {}, {}, {2.0f, 2.0f, 1.0f});
        b.AddScript(surface, "UserTexture");
    }
    return b.Build();
}

Bytes ActorContentFile(const ActorFileSpec& spec) {
    QcfContentBuilder b(QCFfileType::Actor);
    const auto main = b.AddObject(b.Root(), spec.objectName);
    b.AddTransform(main, {}, {});
    if (spec.version) AddBundleVersion(b, main, *spec.version);
    b.AddPrimitive(b.AddScript(main, "ActorMeta"), "Data", spec.metadata.dump());
    if (!spec.additiveAnimation.empty()) {
        b.AddPrimitive(b.AddScript(main, "AdditiveAnimationMeta"), "AnimationType", spec.additiveAnimation);
    }
    if (spec.head) b.AddTransform(b.AddObject(main, "BaseHead"), {}, {});
    return b.Build();
}

} // namespace qv::tools
