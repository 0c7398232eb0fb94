/*
 * Checks the k-d tree against a brute-force search over the synthetic body's vertices, then feeds
 * it small hand-made record arrays. The body supplies both the mesh and the tree's bytes, so an
 * index from the tree can be looked up directly in the mesh's vertex list. Malformed links must
 * throw from the constructor, before a search could follow them.
 */
#include "avatar/files/FastKDTree.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"
#include "engine/Mesh.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using engine::Vector3;

Bytes ReadFixture(const std::string& name) {
    std::ifstream in(std::string(QV_TEST_FIXTURES) + "/" + name, std::ios::binary);
    // A file that can't be opened yields an empty vector, which then shows up as a mismatch in the
    // comparison.
    return {std::istreambuf_iterator<char>(in), {}};
}

float Sqr(const Vector3& a, const Vector3& b) {
    const Vector3 d{a.x - b.x, a.y - b.y, a.z - b.z};
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

TEST(FastKDTree, FindsTheNearestVertexOfTheSyntheticBodyAsABruteForceSearch) {
    const auto body = SyntheticDovinaBody::Make();
    EXPECT_EQ(body.kdTreeBytes, ReadFixture("synthetic_body_kdtree.bytes"));
    const FastKDTree tree(body.kdTreeBytes);
    const auto& vertices = body.mesh->Vertices();
    ASSERT_EQ(tree.datas().size(), vertices.size());
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> x(-0.3f, 0.3f), y(-0.1f, 1.7f);
    for (int i = 0; i < 10000; ++i) {
        // Braces evaluate left to right, so the fixed seed gives the same points on each run with
        // one standard library.
        const Vector3 p{x(random), y(random), x(random)};
        float best = 1e9f;
        int brute = -1;
        for (std::size_t v = 0; v < vertices.size(); ++v) {
            if (Sqr(p, vertices[v]) < best) {
                best = Sqr(p, vertices[v]);
                brute = static_cast<int>(v);
            }
        }
        // The bound goes in as the largest squared distance accepted and comes out as the squared
        // distance found.
        float bound = 1e9f;
        const int found = tree.FindNearest(p, bound);
        ASSERT_GE(found, 0);
        // Ties may pick another vertex at the same distance.
        ASSERT_EQ(Sqr(p, vertices[static_cast<std::size_t>(found)]), best) << i << " " << found << " " << brute;
        ASSERT_EQ(bound, best);
    }
    float tight = 1e-12f;
    // Nothing lies within the bound, so the answer is -1 and the bound keeps its value.
    EXPECT_EQ(tree.FindNearest({5, 5, 5}, tight), -1);
    EXPECT_EQ(tight, 1e-12f);
    EXPECT_EQ(tree.FindNearest(vertices[42]), 42);
}

TEST(FastKDTree, LyingTreesAreRefused) {
    auto record = [](std::uint8_t axis, std::int16_t left, std::int16_t right) {
        Bytes out;
        FastKDTree::WriteRecord(out, {{0, 0, 0}, 7, axis, left, right});
        return out;
    };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    EXPECT_THROW(FastKDTree(record(3, -1, -1)), FastKDTree::FormatError);
    EXPECT_THROW(FastKDTree(record(0, 1, -1)), FastKDTree::FormatError) << "a child beyond the records";
    EXPECT_THROW(FastKDTree(join({record(0, 1, -1), record(1, 0, -1)})), FastKDTree::FormatError) << "a loop back to the root";
    EXPECT_THROW(FastKDTree(join({record(0, 0, -1)})), FastKDTree::FormatError) << "a record its own child";
    EXPECT_THROW(FastKDTree(record(0, -2, -1)), FastKDTree::FormatError);
    Bytes trailing = join({record(0, -1, -1), Bytes{1, 2, 3}});
    const FastKDTree one(trailing);
    EXPECT_EQ(one.datas().size(), 1u) << "bytes after the last whole record are not read";
    // The answer is the index stored in the record, 7, not the record's own place, 0.
    EXPECT_EQ(one.FindNearest({1, 0, 0}), 7);
    EXPECT_EQ(FastKDTree(Bytes{}).FindNearest({0, 0, 0}), -1);
}

} // namespace
} // namespace qv
