/*
 * Checks the binary form of blend shapes in both directions: writing a mesh's shapes to bytes,
 * parsing those bytes into items, and attaching the items to another mesh. The synthetic body
 * supplies the source mesh and its bytes, and a fixture file pins those bytes. Attached shapes are
 * compared with the source deltas, first frame by frame and then through the renderer's baked
 * mesh. The remaining cases feed cut or inconsistent bytes to the parser and expect a FormatError.
 */
#include "avatar/files/DovinaBlendShape.h"
#include "avatarclient/metadata/DovinaBlendShapeNames.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <fstream>
#include <iterator>

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using engine::Vector3;

// A file that cannot be opened gives an empty vector instead of an error, so a missing fixture
// shows up as a failed comparison in the caller.
Bytes ReadFixture(const std::string& name) {
    std::ifstream in(std::string(QV_TEST_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Appends the value low byte first, so 1 becomes 1, 0, 0, 0. The cast to unsigned comes before the
// shift, so negative values are cut into their two's complement bytes: -1 gives four bytes of
// 0xFF.
void PutInt(Bytes& out, std::int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

TEST(DovinaBlendShape, TheSyntheticBodysShapesRoundTripByteForByte) {
    const auto body = SyntheticDovinaBody::Make();
    // Comparing with the stored file catches a change in the generator or the writer that a round
    // trip alone would miss, since both directions could change together.
    EXPECT_EQ(body.blendShapeBytes, ReadFixture("synthetic_blendshapes.bin"));
    const auto items = DovinaBlendShape::BytesToBlendShapeItems(body.blendShapeBytes);
    ASSERT_EQ(items.size(), 46u);
    Bytes again;
    // WriteTo appends one item without the leading count, so the count has to be written first for
    // the bytes to match.
    PutInt(again, static_cast<std::int32_t>(items.size()));
    for (const auto& item : items) item.WriteTo(again);
    EXPECT_EQ(again, body.blendShapeBytes);

    EXPECT_EQ(items[0].names.Name, "dovina.jawOpen");
    EXPECT_EQ(items[0].names.BlendShapeName, "jawopen");
    EXPECT_EQ(items[0].names.BlendShapeNameFlag, DovinaBlendShapes::JawOpen);
    EXPECT_TRUE(items[0].names.IsFacialExpression);
    EXPECT_EQ(static_cast<int>(items[2].names.BlendShapeNameFlag), 57);
    EXPECT_FALSE(items[2].names.IsFacialExpression);
    EXPECT_EQ(static_cast<int>(items[3].names.BlendShapeNameFlag), 189);
    EXPECT_FALSE(items[3].names.IsFacialExpression);
    EXPECT_EQ(items[5].names.BlendShapeNameFlag, DovinaBlendShapes::Unknown) << "an unknown short name is no error";
    // The shape that moves nothing is its name and four empty blocks.
    EXPECT_TRUE(items[4].Indexes.empty());
    EXPECT_TRUE(items[4].DeltaTangents.empty());
}

TEST(DovinaBlendShape, EmptyAndStillShapes) {
    engine::Mesh empty;
    empty.SetVertices({{0, 0, 0}});
    const Bytes zero = DovinaBlendShape::BlendShapeToBytes(empty);
    // A mesh without shapes is still written as a count of zero, four bytes, and not as an empty
    // buffer.
    EXPECT_EQ(zero, (Bytes{0, 0, 0, 0}));
    EXPECT_TRUE(DovinaBlendShape::BytesToBlendShapeItems(zero).empty());
    engine::Mesh still;
    still.SetVertices({{0, 0, 0}, {1, 0, 0}});
    // The first vertex moves 1e-6, below the 1e-5 limit, so it is dropped. Its large normal delta
    // goes with it, because normals are stored only for vertices that move.
    still.AddBlendShapeFrame("dovina.cheekPuff", 100.0f, {{1e-6f, 0, 0}, {0, 0, 0}}, {{5, 5, 5}, {0, 0, 0}}, {});
    const Bytes bytes = DovinaBlendShape::BlendShapeToBytes(still);
    // 4 bytes for the count, then 20 for five lengths (the name and the four empty blocks), then
    // the name itself.
    EXPECT_EQ(bytes.size(), 4u + 20u + std::strlen("dovina.cheekPuff"));
}

TEST(DovinaBlendShape, AttachedShapesMoveTheBodyAsTheReference) {
    const auto body = SyntheticDovinaBody::Make();
    const auto items = DovinaBlendShape::BytesToBlendShapeItems(body.blendShapeBytes);
    auto mesh = SyntheticDovinaBody::MakeMesh();
    for (const auto& item : items) item.AttachBlendShape(*mesh);
    ASSERT_EQ(mesh->BlendShapeCount(), 46);
    const auto& base = mesh->Vertices();
    // The reference: the source shapes, with the writer's rules (small moves dropped, normals and
    // tangents weighted by the unused-normal weight of faceLong).
    for (int s = 0; s < mesh->BlendShapeCount(); ++s) {
        const auto& source = body.mesh->BlendShapes()[static_cast<std::size_t>(s)].frames[0];
        const auto& attached = mesh->BlendShapes()[static_cast<std::size_t>(s)];
        ASSERT_EQ(attached.frames.size(), 1u);
        EXPECT_EQ(attached.frames[0].weight, 100.0f);
        // Only faceLong has its normals scaled, by one half; a source normal of (0, 1, 0) is
        // expected back as (0, 0.5, 0). Position deltas are never scaled.
        const float w = attached.name == "dovina.faceLong" ? 0.5f : 1.0f;
        for (std::size_t v = 0; v < base.size(); ++v) {
            const bool moves = source.deltaVertices[v].Magnitude() > 1e-5f;
            const Vector3 expected = moves ? source.deltaVertices[v] : Vector3{};
            const Vector3 expectedNormal = moves ? source.deltaNormals[v] * w : Vector3{};
            ASSERT_EQ(attached.frames[0].deltaVertices[v], expected) << attached.name << " " << v;
            ASSERT_EQ(attached.frames[0].deltaNormals[v], expectedNormal) << attached.name << " " << v;
            // At a weight of 40 of 100, the vertex moves 40 % of its delta.
            const Vector3 moved = base[v] + attached.frames[0].deltaVertices[v] * 0.4f;
            ASSERT_EQ(moved, base[v] + expected * 0.4f);
        }
    }
    // The renderer's own evaluation at jawOpen 40 % and faceLong 100 % matches the reference.
    engine::Scene scene;
    auto* renderer = scene.CreateObject("body")->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(mesh.get());
    // Weights are set by shape index, so this relies on the items having been attached in file
    // order: 0 is jawOpen and 2 is faceLong.
    renderer->SetBlendShapeWeight(0, 40.0f);
    renderer->SetBlendShapeWeight(2, 100.0f);
    engine::Mesh baked;
    renderer->BakeMesh(baked);
    ASSERT_EQ(baked.Vertices().size(), base.size());
    const auto& jaw = body.mesh->BlendShapes()[0].frames[0].deltaVertices;
    const auto& face = body.mesh->BlendShapes()[2].frames[0].deltaVertices;
    int moved = 0;
    for (std::size_t v = 0; v < base.size(); ++v) {
        auto keep = [](const Vector3& d) { return d.Magnitude() > 1e-5f ? d : Vector3{}; };
        // Shapes add up linearly on the base position: 40 of 100 gives the factor 0.4, and 100 of
        // 100 gives 1. Deltas under the limit are zeroed first, as the writer does.
        const Vector3 expected = base[v] + keep(jaw[v]) * 0.4f + keep(face[v]);
        EXPECT_NEAR(baked.Vertices()[v].x, expected.x, 1e-6f) << v;
        EXPECT_NEAR(baked.Vertices()[v].y, expected.y, 1e-6f) << v;
        EXPECT_NEAR(baked.Vertices()[v].z, expected.z, 1e-6f) << v;
        if (!(expected == base[v])) ++moved;
    }
    // Guards against a match that proves nothing: if no vertex moved, all comparisons above would
    // pass on the bare base mesh.
    EXPECT_GT(moved, 16);
    // A smaller mesh refuses shapes that move vertices it lacks; a larger one after it still takes them.
    engine::Mesh small;
    small.SetVertices(std::vector<Vector3>(10));
    EXPECT_THROW(items[0].AttachBlendShape(small), DovinaBlendShape::FormatError);
    // The count stays at zero, so a refused shape leaves nothing half added on the mesh.
    EXPECT_EQ(small.BlendShapeCount(), 0);
    // At the edge: a mesh whose vertex count equals the shape's highest index lacks that vertex.
    const auto highest = static_cast<std::size_t>(*std::max_element(items[0].Indexes.begin(), items[0].Indexes.end()));
    engine::Mesh edge;
    edge.SetVertices(std::vector<Vector3>(highest));
    EXPECT_THROW(items[0].AttachBlendShape(edge), DovinaBlendShape::FormatError);
    EXPECT_EQ(edge.BlendShapeCount(), 0);
    engine::Mesh exact;
    // Indexes start at zero, so a highest index of 9 needs 10 vertices. This is the smallest mesh
    // that takes the shape.
    exact.SetVertices(std::vector<Vector3>(highest + 1));
    items[0].AttachBlendShape(exact);
    EXPECT_EQ(exact.BlendShapeCount(), 1);
    engine::Mesh large;
    large.SetVertices(std::vector<Vector3>(base.size() * 3));
    items[0].AttachBlendShape(large);
    EXPECT_EQ(large.BlendShapeCount(), 1);
    EXPECT_THROW(items[0].AttachBlendShape(large), DovinaBlendShape::FormatError) << "a second shape of one name";
    EXPECT_EQ(large.BlendShapeCount(), 1);
}

TEST(DovinaBlendShape, TruncatedOversizedAndLyingDataIsRefused) {
    const Bytes good = SyntheticDovinaBody::Make().blendShapeBytes;
    // Each prefix is shorter than the full data, starting with no bytes at all, where even the
    // count is missing. The step of 7 is no multiple of 4, so cuts also fall inside integers.
    for (std::size_t cut = 0; cut < good.size(); cut += 7) {
        EXPECT_THROW(DovinaBlendShape::BytesToBlendShapeItems(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))),
                     DovinaBlendShape::FormatError)
            << cut;
    }
    // Builds data with one item whose declared lengths may disagree with what follows. At most 16
    // indexes are written, so a declared 400000 bytes is backed by only 64. Negative lengths are
    // written as declared but add no payload. The last two zeros are the empty normal and tangent
    // blocks.
    auto item = [](std::int32_t nameLength, const std::string& name, std::int32_t indexBytes, std::int32_t vertexBytes) {
        Bytes b;
        PutInt(b, 1);
        PutInt(b, nameLength);
        b.insert(b.end(), name.begin(), name.end());
        PutInt(b, indexBytes);
        for (std::int32_t i = 0; i < std::min(std::max(indexBytes, 0) / 4, 16); ++i) PutInt(b, i);
        PutInt(b, vertexBytes);
        for (std::int32_t i = 0; i < std::max(vertexBytes, 0) / 4; ++i) PutInt(b, 0);
        PutInt(b, 0);
        PutInt(b, 0);
        return b;
    };
    Bytes hugeCount;
    PutInt(hugeCount, 0x7FFFFFFF);
    Bytes negativeCount;
    PutInt(negativeCount, -1);
    // Each case breaks one rule. Index blocks hold 4 bytes per entry and vector blocks 12, so 6
    // index bytes or 8 vector bytes fit no whole number of entries, and 8 index bytes with 12
    // vector bytes mean two indexes but one delta.
    const std::pair<const char*, Bytes> cases[] = {
        {"a count beyond the bytes", hugeCount},
        {"a negative count", negativeCount},
        {"a name longer than the data", item(1000, "dovina.jawOpen", 0, 0)},
        {"a negative name length", item(-5, "dovina.jawOpen", 0, 0)},
        {"a name shorter than its prefix", item(3, "jaw", 0, 0)},
        {"indexes beyond the data", item(14, "dovina.jawOpen", 400000, 0)},
        {"an index block of a broken size", item(14, "dovina.jawOpen", 6, 0)},
        {"fewer deltas than indexes", item(14, "dovina.jawOpen", 8, 12)},
        {"a vector block of a broken size", item(14, "dovina.jawOpen", 4, 8)},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_THROW(DovinaBlendShape::BytesToBlendShapeItems(bytes), DovinaBlendShape::FormatError) << name;
    }
    // The same builder with agreeing lengths is accepted: 8 / 4 gives two indexes and 24 / 12 two
    // deltas. So the refusals above come from the lengths and not from the builder.
    EXPECT_EQ(DovinaBlendShape::BytesToBlendShapeItems(item(14, "dovina.jawOpen", 8, 24)).size(), 1u);

    // Equality looks at the name alone; entries that differ only in weight count as the same.
    EXPECT_EQ((DovinaBlendShape::UnusedNormal{"a", 1.0f}), (DovinaBlendShape::UnusedNormal{"a", 0.5f}));
}

} // namespace
} // namespace qv
