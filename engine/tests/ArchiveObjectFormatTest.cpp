// Skinned objects in asset archives: the mesh layout round-trips, the fixture reads as written,
// the hierarchy is made with its renderer bound to its bones, and damaged assets are refused with
// a reason, never a crash.
#include "engine/ArchiveMesh.h"
#include "engine/ArchiveObjects.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "tools/archive/ArchiveObjectWriter.h"
#include "tools/archive/AssetArchiveWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using namespace engine;
using qv::tools::ArchiveObjectWriter;
using qv::tools::AssetArchiveWriter;

// A file that cannot be opened yields an empty vector rather than an error, so a caller has to
// check for emptiness before using the bytes. Binary mode keeps the stream from translating line
// endings inside the data.
std::vector<std::uint8_t> Fixture(const char* name) {
    std::ifstream in(std::string(QV_TEST_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Five vertices in two sub-meshes. With channels on, each per-vertex list also has five entries;
// with them off, the mesh carries positions and triangles alone, so the layout is tested with its
// optional parts absent too.
Mesh Sample(bool withChannels) {
    Mesh mesh("sample");
    mesh.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0.5f}, {1, 1, -0.25f}, {2, 0, 0}});
    mesh.SetSubMeshCount(2);
    mesh.SetTriangles({0, 2, 1, 2, 3, 1}, 0);
    mesh.SetTriangles({1, 3, 4}, 1);
    if (withChannels) {
        mesh.SetNormals({{0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}});
        mesh.SetUv({{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.5f, 0.5f}});
        Matrix4x4 pose = Matrix4x4::Identity();
        pose.m(0, 3) = 0.125f;
        // Three bind poses fix the number of bones: the weights below index 0 to 2, and a writer
        // call for this mesh needs three bone names. The middle pose differs, so a mix-up in order
        // would show.
        mesh.SetBindposes({Matrix4x4::Identity(), pose, Matrix4x4::Identity()});
        std::vector<BoneWeight> weights(5);
        for (int i = 0; i < 5; ++i) {
            // The weights sum to 1 and the indices rotate with the vertex, so vertex 4 gets bones
            // 1, 2, 0. The fourth influence has zero weight.
            weights[static_cast<std::size_t>(i)] = {0.5f, 0.25f, 0.25f, 0.0f, i % 3, (i + 1) % 3, (i + 2) % 3, 0};
        }
        mesh.SetBoneWeights(weights);
        // Two frames share a name, with weights 50 and 100, and a second shape has one frame, so
        // both the shape list and the frame lists inside it are exercised. Later frames pass zero
        // normal deltas.
        mesh.AddBlendShapeFrame("smile", 50.0f, std::vector<Vector3>(5, {0, 0.1f, 0}), std::vector<Vector3>(5, {0, 0, 0.2f}));
        mesh.AddBlendShapeFrame("smile", 100.0f, std::vector<Vector3>(5, {0, 0.3f, 0}), std::vector<Vector3>(5));
        mesh.AddBlendShapeFrame("blink", 100.0f, std::vector<Vector3>(5, {0.01f, 0, 0}), std::vector<Vector3>(5));
    }
    return mesh;
}

// Floats are compared exactly, with no tolerance, because a round trip must not alter a value. The
// ASSERT lines guard the loops that index both sides; a failed one returns from this helper only,
// and the calling test goes on.
void ExpectSame(const Mesh& a, const Mesh& b) {
    EXPECT_EQ(a.Vertices(), b.Vertices());
    EXPECT_EQ(a.Normals(), b.Normals());
    EXPECT_EQ(a.Uv(), b.Uv());
    ASSERT_EQ(a.SubMeshCount(), b.SubMeshCount());
    for (int s = 0; s < a.SubMeshCount(); ++s) EXPECT_EQ(a.GetTriangles(s), b.GetTriangles(s));
    EXPECT_EQ(a.BoneWeights(), b.BoneWeights());
    ASSERT_EQ(a.Bindposes().size(), b.Bindposes().size());
    for (std::size_t i = 0; i < a.Bindposes().size(); ++i) {
        for (int k = 0; k < 16; ++k) EXPECT_EQ(a.Bindposes()[i].m[static_cast<std::size_t>(k)], b.Bindposes()[i].m[static_cast<std::size_t>(k)]);
    }
    ASSERT_EQ(a.BlendShapeCount(), b.BlendShapeCount());
    for (int k = 0; k < a.BlendShapeCount(); ++k) {
        const auto& x = a.BlendShapes()[static_cast<std::size_t>(k)];
        const auto& y = b.BlendShapes()[static_cast<std::size_t>(k)];
        EXPECT_EQ(x.name, y.name);
        ASSERT_EQ(x.frames.size(), y.frames.size());
        for (std::size_t f = 0; f < x.frames.size(); ++f) {
            EXPECT_EQ(x.frames[f].weight, y.frames[f].weight);
            EXPECT_EQ(x.frames[f].deltaVertices, y.frames[f].deltaVertices);
            EXPECT_EQ(x.frames[f].deltaNormals, y.frames[f].deltaNormals);
        }
    }
}

TEST(ArchiveMesh, EveryChannelRoundTripsAndTheWriteIsStable) {
    for (bool channels : {true, false}) {
        SCOPED_TRACE(channels);
        const Mesh mesh = Sample(channels);
        const std::vector<std::string> bones = channels ? std::vector<std::string>{"a", "b", "c"} : std::vector<std::string>{};
        const auto bytes = ArchiveMesh::Write(mesh, bones);
        const ArchiveMesh read = ArchiveMesh::Read(bytes, "sample");
        ExpectSame(mesh, *read.mesh);
        EXPECT_EQ(read.boneNames, bones);
        // Writing what was just read must give the same bytes, which also catches data that is
        // read back in another order but that ExpectSame does not compare.
        EXPECT_EQ(ArchiveMesh::Write(*read.mesh, read.boneNames), bytes);
    }
    // The sample has three bind poses and gets one name. This is a caller's mistake, so it is an
    // invalid_argument and not the AssetArchiveError used for bad data.
    EXPECT_THROW(ArchiveMesh::Write(Sample(true), {"a"}), std::invalid_argument) << "one name per bind pose";
}

TEST(ArchiveMesh, EveryTruncationAndEveryLieIsRefusedWithItsReason) {
    const auto bytes = ArchiveMesh::Write(Sample(true), {"a", "b", "c"});
    // Cuts at each length from the empty input to one byte short of the whole, so each read in the
    // parser meets the end of the data at some point.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_THROW(ArchiveMesh::Read(std::span(bytes).first(n), "cut"), AssetArchiveError) << n;
    }
    // Overwrites four bytes of a copy in little-endian order, leaving the original intact for the
    // next case. 100000 is 0x000186A0 and is stored as A0 86 01 00.
    auto patched = [&](std::size_t at, std::uint32_t value) {
        auto b = bytes;
        for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        return b;
    };
    // Returns the refusal's text, or "read" if the bytes were accepted, which then fails the
    // search for the expected words. An exception of another type is not caught and fails the
    // test.
    auto reason = [](const std::vector<std::uint8_t>& b) {
        try {
            ArchiveMesh::Read(b, "lying");
        } catch (const AssetArchiveError& e) {
            return std::string(e.what());
        }
        return std::string("read");
    };
    // Header: magic 8, version 2, channels 2, then the four counts.
    const struct {
        // The counts start at 12 and the body at 28. Five positions and five normals of 12 bytes
        // and five UVs of 8 take 160 bytes, so 188 holds the first sub-mesh's index count and 192
        // its first index. These offsets depend on Sample(true); changing that mesh moves them.
        std::size_t at;
        // The values aim at separate checks: 4294967295 vertices breaks the limit itself, while
        // 100000 passes it and fails because the data is too short. Likewise 7 indices are not a
        // multiple of 3, and index 5 is one past the last of 5 vertices.
        std::uint32_t value;
        const char* says;
    } lies[] = {
        {12, 0xffffffffu, "vertex count 4294967295 is too large"},
        {12, 100000, "runs past the end"},
        {12, 0, "has channels but no vertices"},
        {16, 65, "sub-mesh count 65 is too large"},
        {20, 1000, "bone count 1000 runs past the end"},
        {24, 5000, "blend-shape count 5000 is too large"},
        {28 + 5 * 12 * 2 + 5 * 8, 7, "not whole triangles"},
        {28 + 5 * 12 * 2 + 5 * 8 + 4, 5, "names vertex 5 of 5"},
    };
    for (const auto& lie : lies) {
        SCOPED_TRACE(lie.says);
        EXPECT_NE(reason(patched(lie.at, lie.value)).find(lie.says), std::string::npos) << reason(patched(lie.at, lie.value));
    }
    auto bad = bytes;
    bad[0] = 'X';
    EXPECT_NE(reason(bad).find("bad magic"), std::string::npos);
    auto stray = bytes;
    stray.push_back(0);
    EXPECT_NE(reason(stray).find("1 stray bytes"), std::string::npos);
    auto channels = bytes;
    // Offset 10 is the low byte of the channel bits. Overwriting it sets bit 7 and clears the
    // others in that byte.
    channels[10] = 0x80;
    EXPECT_NE(reason(channels).find("unknown channels"), std::string::npos);
}

TEST(ArchiveObjects, TheGoldenFixtureIsWhatTheWriterWritesAndReadsWhole) {
    const auto golden = Fixture("golden_object.qva");
    ASSERT_FALSE(golden.empty());
    // The writer is held to the stored bytes first, and the reader is then tested on those same
    // bytes, so a matching change to both sides still shows up here.
    EXPECT_EQ(ArchiveObjectWriter::GoldenObject(), golden) << "the layout changed: rewrite with archivewrite --golden-object";
    auto archive = AssetArchive::LoadFromMemory(golden, "golden");
    auto object = ArchiveObjects::LoadObject(*archive, "assets/golden.prefab");
    EXPECT_EQ(ArchiveObjects::LoadObject(*archive, "assets/golden.prefab"), object) << "made once";
    // The hierarchy is a flat list in which a node names its parent by index: node 0 is the root,
    // "upper" hangs under node 1, and the skinned part under node 0.
    ASSERT_EQ(object->nodes.size(), 4u);
    EXPECT_EQ(object->nodes[0].name, "golden");
    EXPECT_EQ(object->nodes[1].name, "lower");
    EXPECT_EQ(object->nodes[1].position, Vector3(0, 0.5f, 0));
    EXPECT_EQ(object->nodes[2].name, "upper");
    EXPECT_EQ(object->nodes[2].parent, 1);
    const ArchiveNode& part = object->nodes[3];
    EXPECT_EQ(part.parent, 0);
    EXPECT_EQ(part.scale, Vector3(1, 2, 1));
    ASSERT_TRUE(part.mesh);
    const Mesh& mesh = *part.mesh->mesh;
    EXPECT_EQ(part.mesh->boneNames, (std::vector<std::string>{"lower", "upper"}));
    EXPECT_EQ(mesh.VertexCount(), 4);
    EXPECT_EQ(mesh.GetTriangles(0), (std::vector<std::uint32_t>{0, 2, 1, 2, 3, 1}));
    EXPECT_EQ(mesh.Bindposes()[1].m(1, 3), -1.0f);
    EXPECT_EQ(mesh.BoneWeights()[2].boneIndex0, 1);
    EXPECT_EQ(mesh.BoneWeights()[2].weight1, 0.25f);
    ASSERT_EQ(mesh.BlendShapeCount(), 1);
    EXPECT_EQ(mesh.BlendShapes()[0].frames[0].deltaVertices[3], Vector3(0, 0.5f, 0));
    ASSERT_EQ(part.materials.size(), 1u);
    const Material& material = *part.materials[0];
    EXPECT_EQ(material.Name(), "assets/golden.mat");
    EXPECT_EQ(material.GetColor("_Color"), Color(0.75f, 0.25f, 0.5f, 1.0f));
    // The cast gives null both for an unset texture and for one of another type, so the ASSERT
    // must come before the pixel read.
    auto* picture = dynamic_cast<Texture2D*>(material.GetTexture("_MainTex"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetPixel(1, 0), Color(0, 1, 0, 1));
    ASSERT_EQ(part.components.size(), 1u) << "the sprite is kept for the layer that knows it";
    EXPECT_EQ(part.components[0]["spriteName"], "DovinaExtraValue");
    auto data = ArchiveObjects::LoadTexture(*archive, "assets/golden_data.tex");
    EXPECT_EQ(data->Format(), TextureFormat::ARGB32);
    EXPECT_EQ(data->GetRawTextureData(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    // The weak pointer watches the object without keeping it alive. The test's own reference has
    // to go before the unload, or the object would outlive the archive whatever the archive did.
    // The references taken from its nodes above must not be used after this point.
    std::weak_ptr<ArchiveObject> weak = object;
    object.reset();
    archive->Unload(true);
    EXPECT_TRUE(weak.expired()) << "the object leaves with its archive";
}

TEST(ArchiveObjects, AnInstanceHasItsRendererBoundToItsOwnBones) {
    auto archive = AssetArchive::LoadFromMemory(ArchiveObjectWriter::GoldenObject(), "golden");
    auto object = ArchiveObjects::LoadObject(*archive, "assets/golden.prefab");
    // Declared after the archive and the object, so it is destroyed before them, and the instance
    // goes before the mesh and material its renderer points to.
    Scene scene;
    Object* holder = scene.CreateObject("holder");
    std::vector<std::string> others;
    // The callback receives the components that Instantiate does not build itself, with the object
    // they belong to. The list checked below holds the sprite alone, so the skinned renderer is
    // not passed on.
    Object* root = ArchiveObjects::Instantiate(scene, *object, &holder->GetTransform(), [&](Object& o, const Json& c) {
        others.push_back(o.Name() + ":" + c["type"].get<std::string>());
    });
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetTransform().Parent(), &holder->GetTransform());
    EXPECT_EQ(others, (std::vector<std::string>{"part:DovinaSpriteComponent"}));
    const auto children = root->GetTransform().Children();
    ASSERT_EQ(children.size(), 2u);
    Transform* lower = children[0];
    Object& part = children[1]->GetObject();
    auto* renderer = part.GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    // Compared by address: the instance shares the loaded mesh and material instead of copying
    // them.
    EXPECT_EQ(renderer->SharedMesh(), object->nodes[3].mesh->mesh.get());
    EXPECT_EQ(renderer->SharedMaterial(), object->nodes[3].materials[0].get());
    ASSERT_EQ(renderer->BoneCount(), 2u);
    // Bones must be transforms of this instance, in the order of the mesh's bone names, since the
    // vertex weights refer to them by index.
    EXPECT_EQ(renderer->Bones()[0], lower);
    EXPECT_EQ(renderer->Bones()[1], lower->Children()[0]);
    EXPECT_EQ(renderer->RootBone(), lower);
    // The 1.5 includes the 0.5 offset of the parent bone, so it shows that the parent chain was
    // built.
    EXPECT_EQ(lower->Children()[0]->Position(), Vector3(0, 1.5f, 0));
    Mesh baked;
    renderer->BakeMesh(baked);
    EXPECT_EQ(baked.VertexCount(), 4);
}

TEST(ArchiveObjects, DamagedObjectsAreRefusedWithTheirReason) {
    const auto mesh = ArchiveMesh::Write(Sample(true), {"a", "b", "c"});
    // Builds an archive around one object text and returns the refusal's message, or "made" on
    // success. The mesh "m" is valid, so the damage lies in what the caller supplies. Loading the
    // archive stays outside the try, so a failure there is not mistaken for the object's refusal.
    auto reason = [&](const std::string& object, const std::function<void(AssetArchiveWriter&)>& more = {}) {
        AssetArchiveWriter w;
        w.AddAsset("m", "mesh", mesh);
        w.AddText("png", "text", "not a png");
        if (more) more(w);
        w.AddText("o", "object", object);
        auto archive = AssetArchive::LoadFromMemory(w.Build(), "damaged");
        try {
            ArchiveObjects::LoadObject(*archive, "o");
        } catch (const AssetArchiveError& e) {
            return std::string(e.what());
        }
        return std::string("made");
    };
    // Wraps the fields in a root with one child holding one renderer. They follow a comma, so they
    // must not be empty.
    auto renderer = [](const std::string& fields) { return R"({"children": [{"name": "p", "components": [{"type": "SkinnedMeshRenderer", )" + fields + "}]}]}"; };
    std::string deep = R"({"children": [)";
    for (int i = 0; i < 70; ++i) deep += R"({"name": "n", "children": [)";
    deep += std::string(70, ']') + std::string(70, '}');
    std::string deepClosed;
    for (int i = 0; i < 70; ++i) deepClosed += "]}";
    deep = R"({"children": [)";
    // Opens 70 levels below the root, past the limit of 64, and the closing text matches them so
    // that the JSON is valid and depth is the sole fault.
    for (int i = 0; i < 70; ++i) deep += R"({"children": [)";
    deep += deepClosed + "]}";
    std::string wide = R"({"children": [)";
    // The bound is inclusive, so the children alone number one more than kMaxNodes, before the
    // root is counted.
    for (std::size_t i = 0; i <= ArchiveObjects::kMaxNodes; ++i) wide += std::string(i ? "," : "") + "{}";
    wide += "]}";
    const struct {
        std::string object;
        const char* says;
    } cases[] = {
        {"{not json", "is not JSON"},
        {"[1, 2]", "is not a JSON object"},
        {renderer(R"("mesh": "gone")"), "names the missing asset 'gone'"},
        {renderer(R"("mesh": "png")"), "a text asset, not a mesh"},
        {renderer(R"("mesh": "m", "materials": ["nothing"])"), "names the missing asset 'nothing'"},
        {renderer(R"("mesh": "m", "materials": [3])"), "names a material by a non-text"},
        {R"({"children": [{"position": [1, 2]}]})", "\"position\" is not 3 numbers"},
        {R"({"children": [{"rotation": [0, 0, 0, 0]}]})", "zero rotation"},
        {R"({"children": [{"scale": [1, "x", 1]}]})", "holds a non-number"},
        {R"({"children": [{"active": 1}]})", "\"active\" is not true or false"},
        {R"({"children": [{"components": [{"kind": 1}]}]})", "component without a type"},
        {R"({"children": 5})", "\"children\" is not a list"},
        {R"({"children": [7]})", "a node that is not an object"},
        {deep, "nests deeper than 64 levels"},
        {wide, "more than 4096 nodes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const std::string got = reason(c.object);
        EXPECT_NE(got.find(c.says), std::string::npos) << got;
    }
    // Materials and textures named from it.
    const std::string withMaterial = renderer(R"("mesh": "m", "materials": ["mat"])");
    // Reaches the material through a valid renderer, so its errors must travel up through
    // LoadObject. The optional callback adds further assets, such as the texture the material
    // names.
    auto material = [&](const std::string& json, const std::function<void(AssetArchiveWriter&)>& more = {}) {
        return reason(withMaterial, [&](AssetArchiveWriter& w) {
            if (more) more(w);
            w.AddText("mat", "material", json);
        });
    };
    EXPECT_NE(material(R"({"colors": {"_Color": [1, 0]}})").find("is not 4 numbers"), std::string::npos);
    EXPECT_NE(material(R"({"textures": {"_MainTex": "absent"}})").find("\"absent\": is missing"), std::string::npos);
    EXPECT_NE(material(R"({"textures": {"_MainTex": "png"}})").find("a text asset, not a texture"), std::string::npos);
    // Builds a raw texture: magic, width and height in little-endian order, a format byte, then
    // filler pixels. The pixel byte count is given separately from the size so that the two can
    // disagree, as with 15 bytes for a 2 x 2 picture that needs 16.
    auto raw = [](std::uint32_t w, std::uint32_t h, std::uint8_t format, std::size_t pixels) {
        std::vector<std::uint8_t> b(std::begin(ArchiveObjects::kTextureMagic), std::end(ArchiveObjects::kTextureMagic));
        for (std::uint32_t v : {w, h}) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        b.push_back(format);
        b.resize(b.size() + pixels, 7);
        return b;
    };
    const struct {
        // 70000 x 70000 is 4,900,000,000 pixels, more than 32 bits can hold, and must be refused
        // for its size and not for its missing pixels. The format 9 case carries the 4 bytes a 1 x
        // 1 picture would need, leaving the format as its one fault.
        std::vector<std::uint8_t> bytes;
        const char* says;
    } textures[] = {
        {raw(2, 2, 0, 15), "holds 15 pixel bytes for 16"},
        {raw(0, 2, 0, 0), "has a size of 0 x 2"},
        {raw(70000, 70000, 0, 0), "has a size of 70000 x 70000"},
        {raw(1, 1, 9, 4), "unknown format 9"},
        {std::vector<std::uint8_t>{1, 2, 3}, "is not a raw texture"},
    };
    for (const auto& t : textures) {
        SCOPED_TRACE(t.says);
        const std::string got = material(R"({"textures": {"_MainTex": "tex"}})", [&](AssetArchiveWriter& w) { w.AddAsset("tex", "texture", t.bytes); });
        EXPECT_NE(got.find(t.says), std::string::npos) << got;
    }
    // The counterpart to the refusals: a well-formed 2 x 2 texture goes through the same helpers
    // and loads, so the failures above come from the damage and not from the way the archive is
    // put together.
    EXPECT_EQ(material(R"({"textures": {"_MainTex": "tex"}})", [&](AssetArchiveWriter& w) { w.AddAsset("tex", "texture", raw(2, 2, 1, 16)); }), "made");
}

} // namespace
