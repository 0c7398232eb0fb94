/*
 * Builds whole content files in memory: YardFile and BoxActorFile each run a QcfContentBuilder for
 * the node tree and a QcfAssetBuilder laid over it for meshes, materials, camera and light, then
 * return the bytes of Build(). Handles from one builder are passed to the other, so both have to
 * belong to the same file. The scene's places, camera and light also travel as JSON text in the
 * Data of a SceneMeta script, put together by Place and YardMetadata. Nothing is stored on disk
 * here.
 */
#pragma once
// Content files of the stage tests, written with the container writers: "scene.yard" (a floor and
// a backdrop, its own camera, a key light, a look-at target, a picture surface, an ambience clip,
// two standing places A and B, a place for an extra who strolls to the gate, the fixture grid and an unseen effect whose
// material time follows the film) and boxy actors and extras (which carry their animation).
#include "GridFixture.h"

#include "tools/ogg/OggWriter.h"
#include "tools/qcf/QcfAssetBuilder.h"
#include "tools/qcf/QcfContentBuilder.h"
#include "tools/qcf/QcfSceneActorFiles.h"

#include "engine/Json.h"
#include "engine/tests/MeshShapes.h"

#include <string>
#include <vector>

namespace qv::test {

// The sound tests count in this rate: a film of 2000 ms ends at sample 2000 * 8000 / 1000 = 16000,
// twice the clip's length, so the clip has to loop.
constexpr int AMBIENCE_RATE = 8000;
constexpr int AMBIENCE_FRAMES = 8000;  // one second

// The id also serves as the name and as the end of displayName. The place is turned 180 degrees,
// so forward from it is -z, which the seated avatar test counts on.
inline engine::Json Place(const std::string& id, int type, float x, float z, std::vector<std::string> adjacents,
                          const std::string& stance = "StandingNormal", bool walking = false) {
    engine::Json l = {{"locationID", id},
                      {"name", id},
                      {"displayName", "at " + id},
                      {"stance", stance},
                      {"type", type},
                      {"adjacents", adjacents},
                      {"Position", {{"x", x}, {"y", 0}, {"z", z}}},
                      {"Rotation", {{"x", 0}, {"y", 180}, {"z", 0}}}};
    // ExtraBias goes with type 2 alone; in the yard that is X1, where the extra stands.
    if (type == 2) l["ExtraBias"] = {{"x", 0.1}, {"y", 0.1}};
    if (walking) l["walkingLocation"] = "true";
    return l;
}

inline engine::Json YardMetadata(const std::string& id) {
    // A and B name each other as neighbours, and X1 names Gate, which gives the extra its way. The
    // key light's 1.3 and blue 0.7 differ from the white and 1.0 that YardFile gives the light
    // node, so a test can tell which was applied.
    return {{"General", {{"ID", id}, {"DisplayName", "The Yard"}}},
            {"Locations", engine::Json::array({Place("A", 0, 0.6f, 0.2f, {"B"}), Place("B", 0, 1.4f, 0.2f, {"A"}),
                                               Place("X1", 2, 1.0f, 0.6f, {"Gate"}, "StandingNormal", true),
                                               Place("Bed", 0, 2.0f, 0.2f, {}, "SittingBed"), Place("Gate", 1, 1.6f, 0.9f, {})})},
            {"CameraData",
             {{"Position", {{"x", 1.0}, {"y", 1.4}, {"z", -3.8}}}, {"Rotation", {{"x", 12}, {"y", 0}, {"z", 0}}}, {"FOV", 40}}},
            {"Light",
             {{"KeyLightIntensity", 1.3},
              {"KeyLightColor", {{"r", 1.0}, {"g", 0.9}, {"b", 0.7}, {"a", 1.0}}},
              {"Ambient", {{"r", 0.3}, {"g", 0.3}, {"b", 0.3}, {"a", 1.0}}}}}};
}

inline SerializedMaterial ColourMaterial(const char* shader, float r, float g, float b) {
    SerializedMaterial m;
    m.ShaderName = SerializedShaderName{shader, std::nullopt};
    // The property list is optional and has to hold a list before push_back can reach through it.
    m.MaterialProperties.emplace();
    m.MaterialProperties->push_back({"_Color", tools::QcfAssetBuilder::ColorProperty(r, g, b, 1)});
    return m;
}

inline void AddShape(tools::QcfContentBuilder& b, tools::QcfAssetBuilder& a, tools::QcfContentBuilder::Handle parent,
                     const std::string& name, engine::Vector3 position, const engine::Mesh& mesh,
                     const SerializedMaterial& material) {
    const auto object = b.AddObject(parent, name);
    b.AddTransform(object, position, {});
    const auto meshNode = a.AddMesh(object, mesh);
    const auto materialNode = a.AddMaterial(meshNode, material);
    // The mesh finds its material by id, so the material node has to exist before its id can be
    // written into the mesh's JSON.
    a.SetJson(meshNode, "materialID", b.IdOf(materialNode));
}

inline std::vector<std::uint8_t> AmbienceOgg() {
    tools::OggEncodeOptions options;
    options.channels = 1;
    options.sampleRate = AMBIENCE_RATE;
    // Wave and options have to agree on one channel and on the rate. At 220 Hz the second holds
    // 220 whole periods, so the loop joins without a jump.
    return tools::EncodeOggVorbis(tools::SineWave(AMBIENCE_FRAMES, 1, AMBIENCE_RATE, 220.0f), options);
}

// The id goes into the metadata alone and the objects keep their names, so the same yard can be
// installed under several ids. Without the grid no LogicalGrid script is written, and the camera
// choices shrink to two.
inline std::vector<std::uint8_t> YardFile(const std::string& id = "scene.yard", bool withGrid = true) {
    tools::QcfContentBuilder b(QCFfileType::Scene);
    tools::QcfAssetBuilder a(b);
    const auto main = b.AddObject(b.Root(), "Yard");
    b.AddTransform(main, {}, {});
    tools::AddBundleVersion(b, main, tools::VersionStamp{});
    const auto meta = b.AddScript(main, "SceneMeta");
    b.AddPrimitive(meta, "Data", YardMetadata(id).dump());
    {
        // The sample count stated here has to be the length that AmbienceOgg encodes; both take it
        // from AMBIENCE_FRAMES.
        engine::Json audio = {{"fieldName", "AmbienceAudio"}, {"name", "yard-birds"}, {"arrayItem", false},
                              {"samples", AMBIENCE_FRAMES}, {"streamed", false}};
        tools::QcfResourceRecord record;
        record.streamed = 1;
        record.metaDataType = MetaDataType::JSON;
        const std::string text = audio.dump();
        record.metaData.assign(text.begin(), text.end());
        record.resourceData = AmbienceOgg();
        b.AddNode(meta, QCFResourceType::AUDIO, "yard-birds", record);
    }
    if (withGrid) {
        const auto grid = b.AddScript(main, "LogicalGrid");
        // The 2 equals the number of clusters added below, and the stage test expects both in the
        // scene's copy.
        const auto clusters = b.AddCollection(grid, "GridCluster", "qv", "clusters", 2);
        b.AddGridCluster(clusters, "", ReadFixture("grid_main.bin"), true);
        b.AddGridCluster(clusters, "", ReadFixture("grid_island.bin"), true);
    }

    const auto locations = b.AddObject(main, "Locations");
    b.AddTransform(locations, {}, {});
    const auto camera = b.AddObject(main, "Camera");
    b.AddTransform(camera, {}, {});
    a.AddCamera(camera, {0.45f, 0.6f, 0.8f, 1.0f}, 40.0f, 1.5f);
    const auto lights = b.AddObject(main, "Lights");
    b.AddTransform(lights, {}, {});
    const auto key = b.AddObject(lights, "KeyLight");
    b.AddTransform(key, {0, 3, -2}, {50, 20, 0});
    a.AddLight(key, {1, 1, 1, 1}, 1.0f, 0.5f);
    b.AddTransform(b.AddObject(main, "TargetToLookAt"), {1.0f, 1.2f, 0.2f}, {});
    const auto effects = b.AddObject(main, "Effects");
    b.AddTransform(effects, {}, {});
    const auto shimmer = b.AddObject(effects, "Shimmer");
    b.AddTransform(shimmer, {}, {});
    b.AddScript(shimmer, "SetShaderTime");
    const auto poster = b.AddObject(main, "Poster");
    b.AddTransform(poster, {1.0f, 1.2f, 0.85f}, {}, {1.0f, 0.6f, 1.0f});
    b.AddScript(poster, "UserTexture");

    const auto floorMesh = engine::testshapes::MakeBox(engine::Vector3(3.0f, 0.1f, 2.0f));
    // The box is centred on its position: 0.1 high at y -0.05, its top lies at 0, the height of
    // the places.
    AddShape(b, a, main, "Floor", {1.0f, -0.05f, 0.2f}, *floorMesh,
             ColourMaterial("Quorvane/QuorvaneMobile-SimpleColor-CG", 0.35f, 0.55f, 0.25f));
    const auto back = engine::testshapes::MakeQuad(-0.5f, 0.0f, 2.5f, 2.0f, 0.9f);
    AddShape(b, a, main, "Backdrop", {0, 0, 0}, *back,
             ColourMaterial("Quorvane/QuorvaneMobile-SimpleColor-CG", 0.85f, 0.8f, 0.6f));
    return b.Build();
}

// An actor or extra: a box of its colour standing on its feet, with a head marker.
inline std::vector<std::uint8_t> BoxActorFile(const std::string& id, float r, float g, float bl, bool extra = false) {
    tools::QcfContentBuilder b(QCFfileType::Actor);
    tools::QcfAssetBuilder a(b);
    const auto main = b.AddObject(b.Root(), id);
    b.AddTransform(main, {}, {});
    tools::AddBundleVersion(b, main, tools::VersionStamp{});
    engine::Json meta = {{"General", {{"ID", id}, {"DisplayName", id}, {"gender", "female"}}}};
    if (extra) {
        meta["IsExtra"] = true;
        meta["ExtraBias"] = {{"x", 0.1}, {"y", 0.1}};
    }
    b.AddPrimitive(b.AddScript(main, "ActorMeta"), "Data", meta.dump());
    if (extra) b.AddScript(main, "AnimatedExtra");
    // 1.5 is the top of the body: a box 1.5 high with its centre at 0.75 reaches from 0 to 1.5.
    b.AddTransform(b.AddObject(main, "BaseHead"), {0, 1.5f, 0}, {});
    const auto body = engine::testshapes::MakeBox(engine::Vector3(0.35f, 1.5f, 0.25f));
    AddShape(b, a, main, "Body", {0, 0.75f, 0}, *body, ColourMaterial("Quorvane/QuorvaneMobile-SimpleColor-CG", r, g, bl));
    return b.Build();
}

} // namespace qv::test
