// The compact mesh encoding: what survives a round trip, the stored bytes of a small mesh, and
// records the reader refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "characters/mesh/MeshBakingUtilities.h"
#include "engine/Log.h"

namespace qv {
namespace {

using engine::Vector2;
using engine::Vector3;
using Bytes = std::vector<std::uint8_t>;

const char* kGolden = QV_TEST_FIXTURES "/triangle.mesh";

// One triangle with every channel, two bones and a blend shape.
engine::Mesh Triangle() {
    engine::Mesh m("Triangle");
    m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 2, 0.5f}});
    m.SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0.6f, -0.8f}});
    m.SetUv({{0, 0}, {1, 0}, {0, 1}});
    m.SetColors({engine::Color32(255, 0, 0, 255), engine::Color32(0, 255, 0, 128), engine::Color32(0, 0, 255, 0)});
    m.SetTriangles({0, 1, 2}, 0);
    engine::BoneWeight a, b;
    a.weight0 = 1;
    b.weight0 = 0.25f, b.weight1 = 0.75f, b.boneIndex1 = 1;
    m.SetBoneWeights({a, a, b});
    m.SetBindposes({engine::Matrix4x4::Identity(), engine::Matrix4x4::Translate({0, -1, 0})});
    m.AddBlendShapeFrame("Lift", 100.0f, {{0, 0, 0}, {0, 0.5f, 0}, {0, 0, 0}});
    // Bounds come from the vertices, so this must follow SetVertices; the round trip compares
    // their centre.
    m.RecalculateBounds();
    return m;
}

// A file that cannot be opened gives an empty result, not an error, because the failed stream is
// at its end at once, so the caller must check. Binary mode keeps line-end bytes as they are.
Bytes ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(MeshBaking, RoundTripKeepsEveryChannelWithinItsQuantisation) {
    const engine::Mesh source = Triangle();
    // The last flag of WriteMesh and of ReadMesh has the same value in both round trips of this
    // test; with false on both sides, as further down, weights and bind poses come back empty.
    const Bytes bytes = MeshBakingUtilities::WriteMesh(&source, false, true);
    auto mesh = MeshBakingUtilities::ReadMesh(bytes, true);
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->VertexCount(), 3);
    for (int i = 0; i < 3; ++i) {
        ExpectNear(mesh->Vertices()[i], source.Vertices()[i], 1e-3f);
        ExpectNear(mesh->Normals()[i], source.Normals()[i], 1e-2f);
        EXPECT_NEAR(mesh->Uv()[i].x, source.Uv()[i].x, 1e-3f);
        EXPECT_NEAR(mesh->Uv()[i].y, source.Uv()[i].y, 1e-3f);
    }
    EXPECT_EQ(mesh->Triangles(), (std::vector<std::uint32_t>{0, 1, 2}));
    // Weights of 0.25, 0.75 and 1 must come back exactly, unlike positions and normals, which get
    // a tolerance above.
    EXPECT_EQ(mesh->BoneWeights(), source.BoneWeights());
    ASSERT_EQ(mesh->Bindposes().size(), 2u);
    EXPECT_EQ(mesh->Bindposes()[1], source.Bindposes()[1]);
    ASSERT_EQ(mesh->BlendShapeCount(), 1);
    EXPECT_EQ(mesh->GetBlendShapeName(0), "Lift");
    ExpectNear(mesh->BlendShapes()[0].frames[0].deltaVertices[1], {0, 0.5f, 0}, 1e-3f);
    EXPECT_EQ(mesh->Colors()[1], engine::Color(engine::Color32(0, 255, 0, 128)));
    ExpectNear(mesh->GetBounds().center, source.GetBounds().center, 1e-3f);

    auto unskinned = MeshBakingUtilities::ReadMesh(MeshBakingUtilities::WriteMesh(&source, false, false), false);
    ASSERT_TRUE(unskinned);
    EXPECT_TRUE(unskinned->BoneWeights().empty());
    EXPECT_TRUE(unskinned->Bindposes().empty());
}

// Regenerates the stored bytes after an intended change of the encoding.
TEST(MeshBaking, DISABLED_WriteGolden) {
    // Mesh and flags must stay the same as in StoredBytesOfASkinnedTriangle, which compares with
    // the file written here. The DISABLED_ prefix keeps ordinary runs from overwriting it.
    const engine::Mesh source = Triangle();
    const Bytes bytes = MeshBakingUtilities::WriteMesh(&source, false, true);
    std::ofstream(kGolden, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
}

TEST(MeshBaking, StoredBytesOfASkinnedTriangle) {
    const Bytes golden = ReadFile(kGolden);
    // The test has to stop here on an empty file, since taking the first 7 bytes below would run
    // past the end.
    ASSERT_FALSE(golden.empty()) << "missing " << kGolden;
    const engine::Mesh source = Triangle();
    EXPECT_EQ(MeshBakingUtilities::WriteMesh(&source, false, true), golden);
    // Counts first: 3 vertices, 1 triangle, 2 bones, then the format byte (positions, normals, uvs).
    EXPECT_EQ(Bytes(golden.begin(), golden.begin() + 7), (Bytes{3, 0, 1, 0, 2, 0, 11}));
    auto mesh = MeshBakingUtilities::ReadMesh(golden, true);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->VertexCount(), 3);
}

TEST(MeshBaking, RefusedRecords) {
    const engine::Mesh source = Triangle();
    const Bytes good = MeshBakingUtilities::WriteMesh(&source, false, true);
    using Kind = MeshBakingUtilities::ReadError::Kind;
    struct Case {
        const char* name;
        Bytes bytes;
        Kind kind;
    };
    // Overwrites bytes in a copy of a valid record, so a patched case differs from it in one field
    // only. Offsets follow the header: vertex count at 0, triangle count at 2, bone count at 4,
    // format at 6. Counts have the low byte first, so {0x01, 0xFA} is 0xFA01, or 64001, one above
    // the limit.
    auto patched = [&](std::size_t at, std::initializer_list<std::uint8_t> with) {
        Bytes b = good;
        std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    // Rejected stands for a header that is too short or wrong in itself, Truncated for one whose
    // counts are allowed but promise more than the bytes hold, as 200 vertices do in a record made
    // for 3. Format 10 is the valid 11 without the position bit, and 0x11 keeps that bit but adds
    // 16.
    const Case cases[] = {
        {"four bytes", Bytes{3, 0, 1, 0}, Kind::Rejected},
        {"vertex count above 64000", patched(0, {0x01, 0xFA}), Kind::Rejected},
        {"triangle count above 64000", patched(2, {0x01, 0xFA}), Kind::Rejected},
        {"no positions in the format", patched(6, {10}), Kind::Rejected},
        {"unknown format bit", patched(6, {0x11}), Kind::Rejected},
        {"more vertices than the data holds", patched(0, {200, 0}), Kind::Truncated},
        {"more bones than the data holds", patched(4, {50, 0}), Kind::Truncated},
        {"cut inside the triangles", Bytes(good.begin(), good.begin() + 20), Kind::Truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBakingUtilities::ReadError error;
        EXPECT_EQ(MeshBakingUtilities::TryReadMesh(c.bytes, true, error), nullptr);
        EXPECT_EQ(error.kind, c.kind) << error.message;
        EXPECT_FALSE(error.message.empty());
    }
    // The capture must exist before the calls it listens to. ReadMesh reports a refusal by null
    // and a log line, where TryReadMesh above hands back the reason in error.
    engine::LogCapture log;
    EXPECT_EQ(MeshBakingUtilities::ReadMesh(Bytes{}, false), nullptr);
    EXPECT_TRUE(log.Contains("Invalid mesh file!"));
    EXPECT_TRUE(MeshBakingUtilities::WriteMesh(nullptr, false, false).empty());
    EXPECT_TRUE(log.Contains("No mesh given!"));
}

} // namespace
} // namespace qv
