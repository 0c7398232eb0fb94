/*
 * Turns a table of places and a set of hand-placed boxes, tubes and ellipsoids into the bytes of a
 * complete living room scene. The builder creates the main object first, then the steps it calls
 * hang floor, walls, furniture, lights, grid, markers, camera and effects from it. Geometry is
 * gathered in a PartMesh, then written with its material through an asset builder that works on
 * the same content builder. The places table feeds both the scene's JSON description and its
 * marker objects, so the two agree on ids, positions and turns. Camera pose and key light, by
 * contrast, are written out separately in the JSON and in the scene objects, and have to be
 * changed together.
 */
#include "tools/builtin_content/RoomScene.h"

#include <cmath>
#include <vector>

#include "contentfile/ProtocolBufferSerializer.h"
#include "contentfile/SerializedTypes.h"
#include "engine/Quaternion.h"
#include "tools/archive/AssetArchiveWriter.h"
#include "tools/builtin_content/PartMesh.h"
#include "tools/builtin_content/Textures.h"
#include "tools/qcf/QcfAssetBuilder.h"
#include "tools/qcf/QcfBytes.h"
#include "tools/qcf/QcfSceneActorFiles.h"

namespace qv::tools {
namespace {

using engine::Color;
using engine::Json;
using engine::Quaternion;
using engine::Vector3;
using Handle = QcfContentBuilder::Handle;

constexpr const char* kLitShader = "Quorvane/QuorvaneMobile-Character-CG";
// The room spans x -3 to 3 and z -3.5 to 3, with the floor's top at y 0. Some lengths derived from
// these values are plain numbers in Walls, such as the 6.0 of the back skirting, so changing a
// constant alone does not resize everything.
constexpr float kRoomHalfWidth = 3.0f;
constexpr float kBackWall = 3.0f;
constexpr float kFrontEdge = -3.5f;
constexpr float kWallHeight = 2.8f;

Json Vec(float x, float y, float z) { return {{"x", x}, {"y", y}, {"z", z}}; }

// One standing or looking spot. The id serves as location ID and name in the JSON and as the
// marker object's name, so it has to be unique.
struct Place {
    const char* id;
    const char* shown;
    int kind;  // 0 actor, 1 point of interest, 2 extra
    Vector3 position;
    // Degrees about y. At 0 a figure faces +z, towards the back wall; ThreeCentre's 180 turns it
    // to the camera at z -3.2.
    float yaw;
    // Ids of other entries in the table. Links are written exactly as listed: nothing checks that
    // an id exists or adds the link back.
    std::vector<const char*> adjacents;
    bool walking = false;
};

const std::vector<Place>& Places() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::vector<Place> places = {
        {"TwoLeft", "by the sofa", 0, {-0.55f, 0, 0.35f}, 120, {"TwoRight", "Doorway"}},
        {"TwoRight", "by the lamp", 0, {0.55f, 0, 0.35f}, -120, {"TwoLeft", "Doorway"}},
        {"ThreeLeft", "at the sofa's end", 0, {-0.95f, 0, 0.45f}, 115, {"ThreeCentre"}},
        {"ThreeCentre", "in front of the window", 0, {0.0f, 0, 1.05f}, 180, {"ThreeLeft", "ThreeRight"}},
        {"ThreeRight", "near the bookshelf", 0, {0.95f, 0, 0.45f}, -115, {"ThreeCentre"}},
        {"Doorway", "in the doorway", 0, {2.3f, 0, 1.6f}, -150, {"TwoRight"}, true},
        {"Window", "the window", 1, {0.0f, 1.4f, 2.95f}, 0, {}},
        {"ExtraCorner", "in the corner", 2, {-2.2f, 0, 2.2f}, 150, {}},
        // An extra strolls behind the actors, from the sofa's end to the lamp and back.
        {"ExtraStroll", "strolling by the window", 2, {-1.6f, 0, 1.9f}, 90, {"StrollEnd"}, true},
        {"StrollEnd", "by the lamp", 1, {1.1f, 0, 2.0f}, 0, {}},
    };
    return places;
}

// Holds the state of one scene under construction. The steps add to the same builders and none
// clears them, so an instance is meant for one Build.
class RoomBuilder {
public:
    RoomBuilder(const std::string& id, const AmbienceClip& ambience) : id_(id), ambience_(ambience), b_(QCFfileType::Scene), a_(b_) {}

    Bytes Build() {
        // This has to come before the other steps: they pass main_ as the parent, and it is 0
        // until now.
        main_ = b_.AddObject(b_.Root(), id_);
        // The main object stays at the origin without a turn, and so do the group objects such as
        // Walls and Props. Positions given further down can therefore be read as room coordinates.
        b_.AddTransform(main_, {}, {});
        AddBundleVersion(b_, main_, VersionStamp{1, 0, 0, "built-in", 2024, 1, 1, 0, 0});
        // This one script node carries both the JSON description and the ambience sound, hence the
        // handle passed on to AddAmbience.
        const Handle meta = b_.AddScript(main_, "SceneMeta");
        b_.AddPrimitive(meta, "Data", RoomSceneMeta(id_).dump());
        AddAmbience(meta);
        b_.AddPrimitive(b_.AddScript(main_, "CameraBehaviour"), "Name", std::string("Default"));
        b_.AddPrimitive(b_.AddScript(main_, "LookatBehaviour"), "Name", std::string("Default"));

        Floor();
        Walls();
        Furniture();
        Lights();
        Probes();
        Grid();
        Markers();
        Camera();
        Effects();
        return b_.Build();
    }

private:
    // The clip is split in two: a JSON text describes it (name and sample count) and the resource
    // data holds the encoded sound. The name goes into both the JSON and the node, and has to
    // match.
    void AddAmbience(Handle meta) {
        const Json clip = {{"fieldName", "AmbienceAudio"}, {"name", ambience_.name}, {"arrayItem", false},
                           {"samples", ambience_.frames}, {"streamed", false}};
        QcfResourceRecord record;
        record.streamed = 1;
        record.metaDataType = MetaDataType::JSON;
        record.metaData = TextBytes(clip.dump());
        record.resourceData = ambience_.ogg;
        b_.AddNode(meta, QCFResourceType::AUDIO, ambience_.name, record);
    }

    // A static mesh with its own lit, textured material on a new object.
    Handle Solid(Handle parent, const std::string& name, const PartMesh& parts, const Texture& texture,
                 const Vector3& position = {}, const Vector3& euler = {}) {
        // Creates object, mesh, material and texture as a chain, each node the parent of the next.
        // The returned handle is the object's, so that callers can add a collider or a script to
        // it.
        const Handle object = b_.AddObject(parent, name);
        b_.AddTransform(object, position, euler, Vector3::One(), name);
        const engine::Mesh mesh = parts.Build(name);
        const Handle meshNode = a_.AddMesh(object, mesh);
        SerializedMaterial material;
        material.DisplayName = name;
        material.ShaderName = SerializedShaderName{kLitShader, std::nullopt};
        // The material goes in without properties at first. Its texture needs this node as parent,
        // and _MainTex needs the texture's id, which exists only after AddTexture; SetMaterial
        // below then writes the completed material.
        const Handle materialNode = a_.AddMaterial(meshNode, material);
        const Handle tex = a_.AddTexture(materialNode, texture.width, texture.height, 2, texture.rgba);
        material.MaterialProperties = std::vector<SerializedMaterial::Property>{
            {"_Color", QcfAssetBuilder::ColorProperty(1, 1, 1, 1)},
            {"_MainTex", QcfAssetBuilder::TextureProperty(b_.IdOf(tex))},
        };
        a_.SetMaterial(materialNode, material);
        // The mesh node names its material by id, in addition to being its parent.
        a_.SetJson(meshNode, "materialID", b_.IdOf(materialNode));
        return object;
    }

    // One flat vertex colour, with the texture square enlarged by `repeat`: at 4 the coordinates
    // cover a 4 by 4 square, so a wrapping texture shows four times each way. The material's own
    // _Color stays white in Solid, and the parts of one mesh differ by these vertex colours.
    static PartMesh::Look Tint(const Color& c, float repeat = 1.0f) { return {PartMesh::Plain(c), {0, 0}, {repeat, repeat}}; }

    void Floor() {
        PartMesh floor;
        // The centre lies at z (3 - 3.5) / 2 = -0.25 and the length is 6.5, which gives z -3.5 to
        // 3. Being 0.1 thick and centred at y -0.05, the box has its top exactly at y 0, where the
        // furniture and the actors' places stand.
        floor.AddBox({0, -0.05f, (kBackWall + kFrontEdge) * 0.5f}, {2 * kRoomHalfWidth, 0.1f, kBackWall - kFrontEdge},
                     Quaternion::Identity(), Tint(Color(0.72f, 0.52f, 0.34f), 4.0f), nullptr);
        const Handle object = Solid(main_, "Floor", floor, WoodTexture(id_ + ".floor"));
        // Of the room's solids only the floor gets a collider; walls and furniture have none.
        a_.AddCollider(object);
        PartMesh rug;
        // The rug rests on the floor and rises to y 0.012, so that its top does not share a plane
        // with the floor's.
        rug.AddBox({0, 0.006f, 0.7f}, {2.6f, 0.012f, 1.7f}, Quaternion::Identity(), Tint(Color(0.62f, 0.2f, 0.18f)), nullptr);
        Solid(main_, "Rug", rug, RugTexture(id_ + ".rug"));
    }

    void Walls() {
        const Handle walls = b_.AddObject(main_, "Walls");
        b_.AddTransform(walls, {}, {});
        const Color paper(0.86f, 0.82f, 0.7f);
        PartMesh back, sides, trim;
        // Four boxes leave the window open: the side pieces end at x -0.8 and 0.8, the one below
        // stops at y 0.9 and the one above starts at 2.3. The frame, the sky pane and the
        // WindowSky effect repeat this 1.6 by 1.4 opening in their own numbers.
        back.AddBox({-1.9f, kWallHeight * 0.5f, kBackWall + 0.05f}, {2.2f, kWallHeight, 0.1f}, Quaternion::Identity(), Tint(paper, 3), nullptr);
        back.AddBox({1.9f, kWallHeight * 0.5f, kBackWall + 0.05f}, {2.2f, kWallHeight, 0.1f}, Quaternion::Identity(), Tint(paper, 3), nullptr);
        back.AddBox({0, 0.45f, kBackWall + 0.05f}, {1.6f, 0.9f, 0.1f}, Quaternion::Identity(), Tint(paper, 1), nullptr);
        back.AddBox({0, 2.55f, kBackWall + 0.05f}, {1.6f, 0.5f, 0.1f}, Quaternion::Identity(), Tint(paper, 1), nullptr);
        sides.AddBox({-kRoomHalfWidth - 0.05f, kWallHeight * 0.5f, 0}, {0.1f, kWallHeight, 7.0f}, Quaternion::Identity(),
                     Tint(Color(0.8f, 0.76f, 0.64f), 4), nullptr);
        sides.AddBox({kRoomHalfWidth + 0.05f, kWallHeight * 0.5f, -0.25f}, {0.1f, kWallHeight, 5.5f}, Quaternion::Identity(),
                     Tint(Color(0.8f, 0.76f, 0.64f), 4), nullptr);
        sides.AddBox({kRoomHalfWidth + 0.05f, 2.45f, 2.75f}, {0.1f, 0.7f, 0.5f}, Quaternion::Identity(), Tint(Color(0.8f, 0.76f, 0.64f)), nullptr);
        Solid(walls, "BackWall", back, WallpaperTexture(id_ + ".back"));
        Solid(walls, "SideWalls", sides, WallpaperTexture(id_ + ".sides"));
        // Skirting, the window frame with its sky, and the door frame.
        const Color wood(0.95f, 0.93f, 0.88f);
        trim.AddBox({0, 0.06f, kBackWall - 0.01f}, {6.0f, 0.12f, 0.03f}, Quaternion::Identity(), Tint(wood), nullptr);
        trim.AddBox({-kRoomHalfWidth + 0.01f, 0.06f, 0}, {0.03f, 0.12f, 7.0f}, Quaternion::Identity(), Tint(wood), nullptr);
        // Three uprights and three rails stand on the edges and the middle lines of the opening,
        // making four panes. The rails are 1.67 long, the opening's 1.6 plus one bar width of
        // 0.07, so the corners are filled.
        for (float x : {-0.8f, 0.0f, 0.8f}) trim.AddBox({x, 1.6f, kBackWall - 0.02f}, {0.07f, 1.4f, 0.06f}, Quaternion::Identity(), Tint(wood), nullptr);
        for (float y : {0.9f, 1.6f, 2.3f}) trim.AddBox({0, y, kBackWall - 0.02f}, {1.67f, 0.07f, 0.06f}, Quaternion::Identity(), Tint(wood), nullptr);
        // A plain sky pane behind the opening, its front at z 3.07. The drifting sky from Effects
        // hangs just in front of it.
        trim.AddBox({0, 1.6f, kBackWall + 0.08f}, {1.6f, 1.4f, 0.02f}, Quaternion::Identity(), Tint(Color(0.55f, 0.75f, 0.95f)), nullptr);
        trim.AddBox({kRoomHalfWidth - 0.02f, 1.05f, 2.0f}, {0.06f, 2.1f, 0.08f}, Quaternion::Identity(), Tint(wood), nullptr);
        trim.AddBox({kRoomHalfWidth - 0.02f, 1.05f, 3.0f - 0.04f}, {0.06f, 2.1f, 0.08f}, Quaternion::Identity(), Tint(wood), nullptr);
        trim.AddBox({kRoomHalfWidth - 0.02f, 2.12f, 2.5f}, {0.06f, 0.08f, 1.05f}, Quaternion::Identity(), Tint(wood), nullptr);
        Solid(walls, "Trim", trim, GrainTexture(id_ + ".trim"));
        // The picture frame shows the user's picture when the film has one.
        // Only the canvas takes the picture; without one it is hidden and the frame shows the wall.
        const Vector3 framePlace{-1.9f, 1.55f, kBackWall - 0.03f}, frameTurn{0, 0, 0};
        PartMesh frame, canvas;
        const Color oak(0.3f, 0.2f, 0.12f);
        for (float y : {-0.34f, 0.34f}) frame.AddBox({0, y, 0.0f}, {1.0f, 0.07f, 0.04f}, Quaternion::Identity(), Tint(oak), nullptr);
        for (float x : {-0.465f, 0.465f}) frame.AddBox({x, 0, 0.0f}, {0.07f, 0.75f, 0.04f}, Quaternion::Identity(), Tint(oak), nullptr);
        Solid(walls, "PictureFrameBorder", frame, GrainTexture(id_ + ".frame"), framePlace, frameTurn);
        // The canvas is slightly larger than the border's opening, 0.88 by 0.63 against 0.86 by
        // 0.61, so its edges tuck 0.01 behind the bars. Its front lies 0.01 deeper than theirs.
        canvas.AddBox({0, 0, -0.005f}, {0.88f, 0.63f, 0.01f}, Quaternion::Identity(), Tint(Color(1, 1, 1)), nullptr);
        const Handle picture = Solid(walls, "PictureFrame", canvas, GrainTexture(id_ + ".canvas"), framePlace, frameTurn);
        // The script sits on the canvas object, which is why border and canvas are two solids and
        // not one mesh.
        b_.AddScript(picture, "UserTexture");
    }

    void Furniture() {
        const Handle props = b_.AddObject(main_, "Props");
        b_.AddTransform(props, {}, {});
        // Sofa against the left wall.
        PartMesh sofa;
        const Color cloth(0.25f, 0.42f, 0.55f);
        // Furniture is modelled around its own origin at floor level and moved into place by
        // Solid's position. The sofa's back is on its -x side, so it faces into the room without a
        // turn; at x -2.45 the back ends at -2.91, just clear of the wall's face at -3.
        sofa.AddBox({0, 0.22f, 0}, {0.9f, 0.3f, 2.0f}, Quaternion::Identity(), Tint(cloth, 2), nullptr);
        sofa.AddBox({-0.35f, 0.55f, 0}, {0.22f, 0.7f, 2.0f}, Quaternion::Identity(), Tint(cloth, 2), nullptr);
        for (float z : {-0.95f, 0.95f}) sofa.AddBox({0, 0.45f, z}, {0.9f, 0.35f, 0.2f}, Quaternion::Identity(), Tint(cloth, 1), nullptr);
        for (float z : {-0.45f, 0.45f}) {
            sofa.AddBox({0.05f, 0.42f, z}, {0.7f, 0.12f, 0.88f}, Quaternion::Identity(), Tint(Color(0.3f, 0.5f, 0.64f)), nullptr);
        }
        sofa.AddEllipsoid({-0.15f, 0.62f, 0.55f}, {0.08f, 0.18f, 0.2f}, Quaternion::Euler(0, 0, -15), 8, 12, Tint(Color(0.9f, 0.7f, 0.3f)), nullptr);
        Solid(props, "Sofa", sofa, ClothTexture(id_ + ".sofa"), {-2.45f, 0, 0.7f});
        // Coffee table on the rug.
        PartMesh table;
        const Color oak(0.55f, 0.36f, 0.2f);
        table.AddBox({0, 0.42f, 0}, {1.0f, 0.05f, 0.55f}, Quaternion::Identity(), Tint(oak), nullptr);
        for (float x : {-0.44f, 0.44f}) {
            for (float z : {-0.22f, 0.22f}) table.AddBox({x, 0.2f, z}, {0.05f, 0.4f, 0.05f}, Quaternion::Identity(), Tint(oak), nullptr);
        }
        // The cup starts at y 0.445, the top of the table board (0.42 + 0.025). The bowl below,
        // centred at 0.47 with a half height of 0.025, touches the same level.
        table.AddTube({0.2f, 0.445f, 0.05f}, {0.2f, 0.53f, 0.05f}, 0.04f, 0.045f, 1.0f, Vector3::Forward(), 6, 12, Tint(Color(0.95f, 0.95f, 0.92f)), nullptr, false);
        table.AddEllipsoid({-0.2f, 0.47f, -0.05f}, {0.12f, 0.025f, 0.12f}, Quaternion::Identity(), 6, 14, Tint(Color(0.85f, 0.35f, 0.2f)), nullptr);
        Solid(props, "CoffeeTable", table, WoodTexture(id_ + ".table"), {-1.5f, 0, 0.7f});
        // Floor lamp.
        PartMesh lamp;
        lamp.AddEllipsoid({0, 0.02f, 0}, {0.18f, 0.02f, 0.18f}, Quaternion::Identity(), 4, 16, Tint(Color(0.2f, 0.2f, 0.2f)), nullptr);
        lamp.AddTube({0, 0.02f, 0}, {0, 1.55f, 0}, 0.015f, 0.015f, 1.0f, Vector3::Forward(), 6, 8, Tint(Color(0.2f, 0.2f, 0.2f)), nullptr);
        // The shade covers y 1.45 to 1.75. LampLight in Lights sits inside it at y 1.5 with the
        // same x and z, so the lamp and its light have to move together.
        lamp.AddTube({0, 1.45f, 0}, {0, 1.75f, 0}, 0.2f, 0.13f, 1.0f, Vector3::Forward(), 6, 18, Tint(Color(1.0f, 0.9f, 0.7f)), nullptr, false);
        Solid(props, "FloorLamp", lamp, GrainTexture(id_ + ".lamp"), {1.6f, 0, 2.3f});
        // Bookshelf on the right wall, with books.
        PartMesh shelf;
        const Color white(0.92f, 0.9f, 0.86f);
        // The back panel is on the +x side because the shelf stands against the right wall and
        // opens towards -x.
        shelf.AddBox({0.14f, 0.9f, 0}, {0.02f, 1.8f, 1.0f}, Quaternion::Identity(), Tint(white), nullptr);
        for (float z : {-0.5f, 0.5f}) shelf.AddBox({0, 0.9f, z}, {0.3f, 1.8f, 0.03f}, Quaternion::Identity(), Tint(white), nullptr);
        for (float y : {0.05f, 0.5f, 0.95f, 1.4f, 1.79f}) shelf.AddBox({0, y, 0}, {0.3f, 0.03f, 1.0f}, Quaternion::Identity(), Tint(white), nullptr);
        const Color books[] = {{0.7f, 0.15f, 0.15f}, {0.15f, 0.35f, 0.6f}, {0.85f, 0.7f, 0.2f}, {0.2f, 0.5f, 0.3f}, {0.45f, 0.25f, 0.5f}};
        int n = 0;
        // The tops of the three lowest boards, each the board's centre plus half its thickness:
        // 0.05 + 0.015 = 0.065. The tallest book, 0.38, still fits below the next board.
        for (float y : {0.065f, 0.515f, 0.965f}) {
            float z = -0.46f;
            // The last book starts before 0.4 and is at most 0.07 wide, so it ends before 0.47,
            // inside the side panel's inner face at 0.485.
            while (z < 0.4f) {
                // Widths cycle through 0.04, 0.055 and 0.07; heights, on the next line, run 0.26,
                // 0.38, 0.34, 0.30. Each board takes 15 books and n is not reset: as 15 is a
                // multiple of 3 and 5 but not of 4, widths and colours begin anew on each board
                // while heights shift. The second board starts with a height of 0.30.
                const float w = 0.04f + 0.015f * static_cast<float>(n % 3);
                const float h = 0.26f + 0.04f * static_cast<float>((n * 7) % 4);
                shelf.AddBox({0, y + h * 0.5f, z + w * 0.5f}, {0.22f, h, w}, Quaternion::Identity(), Tint(books[n % 5]), nullptr);
                z += w + 0.005f;
                ++n;
            }
        }
        Solid(props, "Bookshelf", shelf, GrainTexture(id_ + ".shelf"), {2.8f, 0, 0.3f});
        // A plant in the corner by the window.
        PartMesh plant;
        plant.AddTube({0, 0, 0}, {0, 0.4f, 0}, 0.15f, 0.19f, 1.0f, Vector3::Forward(), 6, 14, Tint(Color(0.75f, 0.4f, 0.25f)), nullptr, false);
        const Vector3 leaves[] = {{0, 0.75f, 0}, {0.15f, 0.65f, 0.05f}, {-0.13f, 0.7f, -0.06f}, {0.03f, 0.9f, -0.1f}, {-0.05f, 0.62f, 0.14f}};
        for (const Vector3& l : leaves) plant.AddEllipsoid(l, {0.16f, 0.2f, 0.16f}, Quaternion::Identity(), 8, 10, Tint(Color(0.2f, 0.55f, 0.25f)), nullptr);
        Solid(props, "Plant", plant, GrainTexture(id_ + ".plant"), {-1.3f, 0, 2.6f});
        // A wall clock whose pendulum swings behind its glass (the pendulum is a scene effect).
        PartMesh clock;
        const Color walnut(0.35f, 0.2f, 0.1f);
        // The case is a back board with four rims reaching towards the room, open at the front.
        // The pendulum is a separate solid made in Effects, placed from its own numbers, so moving
        // the clock means moving both.
        clock.AddBox({0, 0, 0.02f}, {0.34f, 0.74f, 0.03f}, Quaternion::Identity(), Tint(walnut), nullptr);
        for (float x : {-0.155f, 0.155f}) clock.AddBox({x, 0, -0.03f}, {0.03f, 0.74f, 0.08f}, Quaternion::Identity(), Tint(walnut), nullptr);
        for (float y : {-0.355f, 0.355f}) clock.AddBox({0, y, -0.03f}, {0.34f, 0.03f, 0.08f}, Quaternion::Identity(), Tint(walnut), nullptr);
        clock.AddEllipsoid({0, 0.22f, -0.02f}, {0.12f, 0.12f, 0.01f}, Quaternion::Identity(), 6, 18, Tint(Color(0.95f, 0.93f, 0.86f)), nullptr);
        Solid(props, "WallClock", clock, GrainTexture(id_ + ".clock"), {1.35f, 2.2f, kBackWall - 0.05f});
    }

    void Lights() {
        const Handle lights = b_.AddObject(main_, "Lights");
        b_.AddTransform(lights, {}, {});
        const Handle key = b_.AddObject(lights, "KeyLight");
        b_.AddTransform(key, {0, 3, -1}, {40, 20, 0}, Vector3::One(), "KeyLight");
        // The same colour and intensity 0.9 appear as KeyLightColor and KeyLightIntensity in
        // RoomSceneMeta.
        a_.AddLight(key, {1.0f, 0.95f, 0.86f, 1}, 1, 0.9f);
        const Handle lamp = b_.AddObject(lights, "LampLight");
        b_.AddTransform(lamp, {1.6f, 1.5f, 2.3f}, {}, Vector3::One(), "LampLight");
        a_.AddLight(lamp, {1.0f, 0.75f, 0.45f, 1}, 2, 0.8f);
        const Handle window = b_.AddObject(lights, "WindowLight");
        b_.AddTransform(window, {0, 1.8f, 2.2f}, {}, Vector3::One(), "WindowLight");
        a_.AddLight(window, {0.6f, 0.75f, 1.0f, 1}, 2, 0.6f);
    }

    void Probes() {
        const Handle lighting = b_.AddObject(main_, "LightProbes");
        b_.AddTransform(lighting, {}, {});
        // Parallel lists: coefficient set i belongs to position i. Three x values by two z values
        // give six probes, all at height 1.2 and with equal light.
        Json positions = Json::array(), coefficients = Json::array();
        for (float x : {-2.0f, 0.0f, 2.0f}) {
            for (float z : {-1.0f, 1.5f}) {
                positions.push_back({x, 1.2f, z});
                Json c = Json::array();
                // A warm, even light: only the constant terms, red, green and blue in turn.
                for (int channel = 0; channel < 3; ++channel) {
                    // Nine numbers per channel, 27 per probe. Only those at index 0, 9 and 18 are
                    // set, to 0.42, 0.38 and 0.33; with the rest at zero the light does not depend
                    // on direction.
                    for (int i = 0; i < 9; ++i) c.push_back(i == 0 ? (channel == 0 ? 0.42 : channel == 1 ? 0.38 : 0.33) : 0.0);
                }
                coefficients.push_back(c);
            }
        }
        const Json object = {{"name", "Lighting"},
                             {"components", {{{"type", "LightingDataContainer"}, {"lightProbe", {{"positions", positions}, {"coefficients", coefficients}}}}}}};
        const Handle probes = a_.AddLightProbes(lighting);
        // The JSON is packed as a text entry in an archive of its own, and that archive is
        // embedded under the probes node.
        a_.AddInternalBundle(probes, "standalone", AssetArchiveWriter().AddText("lighting", "object", object.dump()).Build());
    }

    // Half-unit cells over the open floor, each linked to its eight neighbours.
    void Grid() {
        // Inclusive cell ranges: 11 columns by 12 rows, 132 cells. The grid's y runs along the
        // room's z.
        const int x0 = -5, x1 = 5, y0 = -6, y1 = 5;
        const int w = x1 - x0 + 1, h = y1 - y0 + 1;
        // Sized once and never resized afterwards, because the cells hold raw pointers to each
        // other. Those pointers die with this vector, so the grid has to be serialized before the
        // method returns.
        std::vector<GridUnit> units(static_cast<std::size_t>(w * h));
        auto at = [&](int x, int y) -> GridUnit* {
            // Both coordinates are checked before the index is formed; otherwise x 6 in one row
            // would silently land on x -5 of the next. Cell (0, 0) has index 6 * 11 + 5 = 71.
            if (x < x0 || x > x1 || y < y0 || y > y1) return nullptr;
            return &units[static_cast<std::size_t>((y - y0) * w + (x - x0))];
        };
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                GridUnit* u = at(x, y);
                u->X = x;
                u->Y = y;
                u->walkable = 255;
                u->enabled = 255;
                // The cell's centre: x -5 gives -2.25 and x 5 gives 2.75.
                u->actualPosition = SerializedVector3{(static_cast<float>(x) + 0.5f) * 0.5f, 0.0f, (static_cast<float>(y) + 0.5f) * 0.5f};
                u->adjacentTiles = std::vector<GridUnit*>{};
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Skips the cell itself and neighbours outside the grid, so a corner cell
                        // gets three links, an edge cell five and an inner one eight.
                        if ((dx || dy) && at(x + dx, y + dy)) u->adjacentTiles->push_back(at(x + dx, y + dy));
                    }
                }
            }
        }
        // On the main object, where the scene instruction takes its copy from.
        const Handle script = b_.AddScript(main_, "LogicalGrid");
        const Handle clusters = b_.AddCollection(script, "GridCluster", "qv", "clusters", 1);
        // Only cell (0, 0) is handed over; the others can be reached from it through the adjacent
        // links.
        b_.AddGridCluster(clusters, "", ProtocolBufferSerializer::SerializeGridUnit(*at(0, 0)), true);
    }

    void Markers() {
        const Handle locations = b_.AddObject(main_, "Locations");
        b_.AddTransform(locations, {}, {});
        // Markers take position and yaw from the table that RoomSceneMeta reads, and are named by
        // the id used there as locationID.
        for (const Place& p : Places()) b_.AddTransform(b_.AddObject(locations, p.id), p.position, {0, p.yaw, 0}, Vector3::One(), p.id);
        // What the actors look at when the scene asks for an object: the window.
        b_.AddTransform(b_.AddObject(main_, "TargetToLookAt"), {0, 1.5f, 2.9f}, {}, Vector3::One(), "TargetToLookAt");
        const Handle cameras = b_.AddObject(main_, "Cameras");
        b_.AddTransform(cameras, {}, {});
        // The same pose is used by Camera below and by CameraData in RoomSceneMeta, so the three
        // have to change together.
        b_.AddTransform(b_.AddObject(cameras, "Establishing"), {0, 1.55f, -3.2f}, {6, 0, 0}, Vector3::One(), "Establishing");
    }

    void Camera() {
        const Handle camera = b_.AddObject(main_, "Camera");
        b_.AddTransform(camera, {0, 1.55f, -3.2f}, {6, 0, 0}, Vector3::One(), "Camera");
        a_.AddCamera(camera, {0.55f, 0.62f, 0.7f, 1}, 40.0f, 16.0f / 9.0f);
    }

    // A mesh on a new object whose material is only a shader and its values, no texture.
    Handle Plain(Handle parent, const std::string& name, const engine::Mesh& mesh, const char* shader,
                 std::vector<SerializedMaterial::Property> properties, const Vector3& position = {}, bool readable = false) {
        // Works like Solid, but the material can be written complete in one go, since no property
        // has to wait for a texture's id.
        const Handle object = b_.AddObject(parent, name);
        b_.AddTransform(object, position, {}, Vector3::One(), name);
        const Handle meshNode = a_.AddMesh(object, mesh);
        // A mesh a script reads at run time keeps its vertices after the load.
        if (readable) a_.SetJson(meshNode, "isReadable", true);
        SerializedMaterial material;
        material.DisplayName = name;
        material.ShaderName = SerializedShaderName{shader, std::nullopt};
        material.MaterialProperties = std::move(properties);
        const Handle materialNode = a_.AddMaterial(meshNode, material);
        a_.SetJson(meshNode, "materialID", b_.IdOf(materialNode));
        return object;
    }

    // Two horizontal quads, the lower one facing up and the upper one down: motes rise from the
    // floor of the box they span and sink from its top, and die when they leave it.
    static engine::Mesh DustVolume(float halfX, float bottom, float top, float halfZ) {
        engine::Mesh mesh("DustVolume");
        std::vector<Vector3> vertices, normals;
        std::vector<engine::Vector2> uv;
        std::vector<std::uint32_t> triangles;
        for (int side = 0; side < 2; ++side) {
            const float y = side == 0 ? bottom : top;
            // Taken before this side adds its points, so its triangles index its own vertices: 0
            // for the lower side, 91 for the upper.
            const auto base = static_cast<std::uint32_t>(vertices.size());
            // Many points, so that the motes do not rise in a few lines.
            constexpr std::uint32_t kAcross = 13, kDeep = 7;
            for (std::uint32_t i = 0; i < kAcross * kDeep; ++i) {
                // Column and row come from integer remainder and division, then are scaled to 0..1
                // with both ends included. Point 20 is column 7, row 1, so fx is 7/12 and fz is
                // 1/6.
                const float fx = static_cast<float>(i % kAcross) / (kAcross - 1), fz = static_cast<float>(i / kAcross) / (kDeep - 1);
                vertices.push_back({-halfX + 2 * halfX * fx, y, -halfZ + 2 * halfZ * fz});
                normals.push_back({0, side == 0 ? 1.0f : -1.0f, 0});
                uv.push_back({fx, fz});
            }
            for (std::uint32_t r = 0; r + 1 < kDeep; ++r) {
                for (std::uint32_t c = 0; c + 1 < kAcross; ++c) {
                    const std::uint32_t v = base + r * kAcross + c;
                    // Two triangles per cell, in the same winding on both sides. The up and down
                    // directions come from the normals set above; normals computed from these
                    // triangles would point the same way on both sides.
                    triangles.insert(triangles.end(), {v, v + kAcross, v + 1, v + 1, v + kAcross, v + kAcross + 1});
                }
            }
        }
        mesh.SetVertices(std::move(vertices));
        mesh.SetNormals(std::move(normals));
        mesh.SetUv(std::move(uv));
        mesh.SetTriangles(std::move(triangles));
        mesh.RecalculateBounds();
        return mesh;
    }

    // A pendulum of a wall clock swinging 12 degrees to each side, once a second each way.
    static SerializedAnimationClip Swing() {
        SerializedAnimationClip clip;
        clip.AnimationChannels.emplace();
        std::vector<SerializedAnimationKeyFrame> x, y, z, w;
        constexpr int kKeys = 40;
        // The end is included, giving 41 keys over 2 seconds. The last key comes back to the angle
        // of the first, so the motion repeats without a jump.
        for (int k = 0; k <= kKeys; ++k) {
            const float t = 2.0f * static_cast<float>(k) / kKeys;
            // Key 10 is at 0.5 seconds and 12 degrees, key 30 at 1.5 seconds and -12. At key 10
            // the quaternion has z about 0.105 and w about 0.995, while x and y stay 0 in all
            // keys.
            const float angle = 12.0f * std::sin(t * 3.14159265f);
            const Quaternion q = Quaternion::Euler(0, 0, angle);
            x.push_back({t, q.x, 0, 0});
            y.push_back({t, q.y, 0, 0});
            z.push_back({t, q.z, 0, 0});
            w.push_back({t, q.w, 0, 0});
        }
        // One channel per quaternion component, 4 to 7 for x, y, z and w. They share their key
        // times, so the four values at a key form one rotation.
        clip.AnimationChannels->push_back({4, x});
        clip.AnimationChannels->push_back({5, y});
        clip.AnimationChannels->push_back({6, z});
        clip.AnimationChannels->push_back({7, w});
        clip.PostWrapMode = 2;
        clip.PreWrapMode = 2;
        return clip;
    }

    // What moves in the room with the film: dust in the window's light, clouds drifting past the
    // window and the wall clock's pendulum.
    void Effects() {
        const Handle effects = b_.AddObject(main_, "Effects");
        b_.AddTransform(effects, {}, {});

        const Handle dust = b_.AddObject(effects, "WindowDust");
        // With the volume's half sizes of 0.8 and 0.55, the dust fills the window's width and z
        // 1.75 to 2.85, which keeps it in front of the back wall.
        b_.AddTransform(dust, {0.0f, 0.0f, 2.3f}, {}, Vector3::One(), "WindowDust");
        const Handle emitter = b_.AddScript(dust, "Emitter");
        b_.AddPrimitive(emitter, "ParticleCount", std::int32_t{160});
        const Handle size = b_.AddClass(emitter, "Vector2", "engine", "particleSize");
        b_.AddPrimitive(size, "x", 0.022f);
        b_.AddPrimitive(size, "y", 0.022f);
        b_.AddPrimitive(emitter, "Speed", 0.06f);
        b_.AddPrimitive(emitter, "RandomVelocity", 0.04f);
        b_.AddPrimitive(emitter, "MinimumLifeTime", std::int32_t{6});
        b_.AddPrimitive(emitter, "MaximumLifeTime", std::int32_t{16});
        const Handle wind = b_.AddClass(emitter, "Vector3", "engine", "Wind");
        b_.AddPrimitive(wind, "x", 0.03f);
        b_.AddPrimitive(wind, "y", 0.0f);
        b_.AddPrimitive(wind, "z", -0.01f);
        b_.AddPrimitive(emitter, "alwaysRenderInFront", false);
        b_.AddPrimitive(emitter, "fadeOutDuringTime", true);
        // The emitter reads the surface's vertices when it sets up.
        const Handle surface = Plain(dust, "DustVolume", DustVolume(0.8f, 0.7f, 2.3f, 0.55f), "Quorvane/QuorvaneMobile-SimpleColor-CG",
                                     {{"_Color", QcfAssetBuilder::ColorProperty(1, 1, 1, 1)}}, {}, true);
        a_.AddCollider(surface);
        PartMesh seed;
        seed.AddBox({0, 0, 0}, {0.01f, 0.01f, 0.01f}, Quaternion::Identity(), Tint(Color(1, 1, 1)), nullptr);
        Plain(dust, "ParticleMesh", seed.Build("ParticleSeed"), "Quorvane/FX/MeshParticle-CG",
              {{"_Color", QcfAssetBuilder::ColorProperty(1.0f, 0.97f, 0.85f, 1.0f)}});

        PartMesh sky;
        // As large as the window opening. Placed at z 3.062 and 0.004 thick, it ends at 3.064, in
        // front of the plain pane at 3.07, and so covers it as seen from the room.
        sky.AddBox({0, 0, 0}, {1.6f, 1.4f, 0.004f}, Quaternion::Identity(), Tint(Color(1, 1, 1)), nullptr);
        const Handle clouds = Plain(effects, "WindowSky", sky.Build("WindowSky"), "Quorvane/FX/DriftingSky-CG",
                                    {{"_Color", QcfAssetBuilder::ColorProperty(0.55f, 0.75f, 0.95f, 1)},
                                     {"_CloudColor", QcfAssetBuilder::ColorProperty(1, 1, 1, 0.85f)},
                                     {"_Speed", QcfAssetBuilder::FloatProperty(0.04f)}},
                                    {0.0f, 1.6f, kBackWall + 0.062f});
        b_.AddScript(clouds, "SetShaderTime");

        const Color brass(0.78f, 0.62f, 0.25f);
        PartMesh pendulum;
        // Rod and bob hang below the origin, because the clip turns the object about that point.
        // At 12 degrees the bob's centre moves 0.36 * sin 12 = 0.075 sideways; with its radius of
        // 0.045 it stays within 0.12, inside the case's free half width of 0.14.
        pendulum.AddBox({0, -0.17f, 0}, {0.012f, 0.34f, 0.01f}, Quaternion::Identity(), Tint(brass), nullptr);
        pendulum.AddEllipsoid({0, -0.36f, 0}, {0.045f, 0.045f, 0.012f}, Quaternion::Identity(), 6, 12, Tint(brass), nullptr);
        const Handle swinging = Solid(effects, "ClockPendulum", pendulum, GrainTexture(id_ + ".pendulum"), {1.35f, 2.43f, kBackWall - 0.055f});
        const Handle animate = b_.AddScript(swinging, "AnimateSceneObject");
        b_.AddPrimitive(animate, "Speed", 1.0f);
        // The clip is added to the script's node, not to the pendulum object itself.
        a_.AddAnimationClip(animate, "PendulumSwing", 30.0f, 2, "Clip", Swing());
    }

    // Also the stem of the strings given to the texture functions, one suffix per solid, such as
    // ".floor" or ".rug".
    std::string id_;
    // A reference, not a copy: the caller's clip has to live until Build has returned.
    const AmbienceClip& ambience_;
    QcfContentBuilder b_;
    // Constructed from b_, so it has to be declared after it: members are initialised in the order
    // of declaration.
    QcfAssetBuilder a_;
    Handle main_ = 0;
};

} // namespace

// Needs no builder, only the id and the places table. Build stores its result as text in the
// SceneMeta script.
Json RoomSceneMeta(const std::string& id) {
    Json locations = Json::array();
    for (const Place& p : Places()) {
        // Starts as an explicit array, so a place without neighbours, such as Window, is written
        // as an empty list and not as null.
        Json adjacents = Json::array();
        for (const char* a : p.adjacents) adjacents.push_back(a);
        Json l = {{"locationID", p.id}, {"name", p.id}, {"displayName", p.shown}, {"stance", "StandingNormal"},
                  {"type", p.kind}, {"adjacents", adjacents}, {"Position", Vec(p.position.x, p.position.y, p.position.z)},
                  {"Rotation", Vec(0, p.yaw, 0)}, {"walkingLocation", p.walking ? "true" : "false"}};
        // Only extras carry these three fields; actor places and points of interest go without
        // them.
        if (p.kind == 2) {
            l["ExtraBias"] = {{"x", 0.5}, {"y", 0.5}};
            l["extraAnimationID"] = "idle";
            l["extraID"] = "RandomID";
        }
        locations.push_back(l);
    }
    // Flags such as hasUserTexture and walkingLocation are written as the strings "true" and
    // "false", not as JSON booleans. hasUserTexture goes with the UserTexture script that Walls
    // puts on the picture's canvas.
    return {{"General", {{"ID", id}, {"DisplayName", "Living Room"}}},
            {"Locations", locations},
            {"CameraData", {{"Position", Vec(0, 1.55f, -3.2f)}, {"Rotation", Vec(6, 0, 0)}, {"FOV", 40}}},
            {"Light", {{"KeyLightIntensity", 0.9}, {"KeyLightColor", {{"r", 1.0}, {"g", 0.95}, {"b", 0.86}, {"a", 1.0}}},
                       {"Ambient", {{"r", 0.42}, {"g", 0.4}, {"b", 0.38}, {"a", 1.0}}}}},
            {"hasUserTexture", "true"}};
}

// The temporary builder lives until the end of this expression, so its reference to the caller's
// clip stays valid throughout Build.
Bytes RoomSceneFile(const std::string& id, const AmbienceClip& ambience) { return RoomBuilder(id, ambience).Build(); }

} // namespace qv::tools
