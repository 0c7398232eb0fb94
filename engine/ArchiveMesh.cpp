/*
 * Converts skinned meshes to and from a compact binary layout. Read pulls values through In, a
 * cursor that checks the bytes left before each access, and hands them to a new Mesh; Write
 * appends the same values through Out. The layout has no field tags, so both must go through the
 * fields in the same order, and a change to one needs the same change in the other. Read reports
 * bad data as AssetArchiveError, Write refuses an unsuitable mesh with std::invalid_argument.
 */
#include "engine/ArchiveMesh.h"

#include "engine/AssetArchive.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace engine {
namespace {

// Keeps pos_ at or below the size of bytes_, so Left cannot wrap below zero. Both the bytes and
// the name are borrowed and must outlive the object.
class In {
public:
    In(std::span<const std::uint8_t> bytes, const std::string& name) : bytes_(bytes), name_(name) {}

    std::size_t Left() const { return bytes_.size() - pos_; }

    // Assembles the value low byte first, whatever the host's byte order: bytes 01 02 give 0x0201,
    // or 513. The widening cast comes before the shift because a byte would otherwise be promoted
    // to int, too narrow for the higher shifts. Width may be at most 8.
    std::uint64_t U(std::size_t width, const char* what) {
        Need(width, what);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += width;
        return v;
    }
    // Copies the bit pattern unchanged, so NaN and infinities come through as stored.
    float F(const char* what) { return std::bit_cast<float>(static_cast<std::uint32_t>(U(4, what))); }
    Vector3 V3(const char* what) {
        // Declarators are evaluated from left to right, which fixes the order of the three reads.
        const float x = F(what), y = F(what), z = F(what);
        return {x, y, z};
    }
    std::string Name(const char* what) {
        const auto length = U(2, what);
        if (length > ArchiveMesh::kMaxNameLength) Fail(std::string(what) + " is too long");
        // Has to precede the string construction, which reads straight from the buffer without
        // going through U.
        Need(length, what);
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
        pos_ += length;
        return s;
    }
    // A count whose items take at least itemBytes each must fit in what is left.
    std::uint32_t Count(const char* what, std::uint64_t limit, std::uint64_t itemBytes) {
        const auto n = U(4, what);
        if (n > limit) Fail(std::string(what) + " " + std::to_string(n) + " is too large");
        // The product is taken in 64 bits, so a large count cannot wrap to a small size. With 5000
        // bytes left, 1000 items of 12 bytes need 12000 and are refused.
        if (n * itemBytes > Left()) Fail(std::string(what) + " " + std::to_string(n) + " runs past the end");
        return static_cast<std::uint32_t>(n);
    }
    void Need(std::uint64_t n, const char* what) const {
        // Compares with what is left instead of adding n to pos_, a sum that could overflow.
        if (n > Left()) Fail(std::string("truncated ") + what);
    }
    [[noreturn]] void Fail(const std::string& message) const { throw AssetArchiveError("mesh '" + name_ + "': " + message); }

private:
    std::span<const std::uint8_t> bytes_;
    const std::string& name_;
    std::size_t pos_ = 0;
};

// The writing counterpart of In. U drops bits above the given width, so callers must make sure
// beforehand that a value fits.
class Out {
public:
    void U(std::uint64_t v, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void F(float f) { U(std::bit_cast<std::uint32_t>(f), 4); }
    void V3(const Vector3& v) {
        F(v.x);
        F(v.y);
        F(v.z);
    }
    void Name(const std::string& s) {
        if (s.size() > ArchiveMesh::kMaxNameLength) throw std::invalid_argument("name too long: " + s);
        U(s.size(), 2);
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    std::vector<std::uint8_t> bytes;
};

} // namespace

ArchiveMesh ArchiveMesh::Read(std::span<const std::uint8_t> bytes, const std::string& name) {
    In in(bytes, name);
    // memcmp reads the buffer directly, so its length is checked first. The comparison does not
    // move the cursor; the loop after it does.
    in.Need(sizeof kMagic, "magic");
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) in.Fail("not a mesh (bad magic)");
    for (std::size_t i = 0; i < sizeof kMagic; ++i) in.U(1, "magic");
    const auto version = in.U(2, "version");
    if (version != kVersion) in.Fail("unsupported version " + std::to_string(version));
    const auto channels = static_cast<std::uint16_t>(in.U(2, "channels"));
    // An unknown channel might bring data whose size cannot be known here, shifting everything
    // after it. For example, 9 leaves bit 8 after masking and is refused.
    if ((channels & ~(kNormals | kUvs | kBoneWeights)) != 0) in.Fail("unknown channels " + std::to_string(channels));
    // The last argument is the least an item can occupy: a position, an index count, an empty name
    // with its 16-float pose, an empty name with its frame count. Each count is tested on its own
    // against all the bytes left, so the later reads still do their own checks.
    const std::uint32_t vertexCount = in.Count("vertex count", kMaxVertices, 12);
    const std::uint32_t subMeshCount = in.Count("sub-mesh count", kMaxSubMeshes, 4);
    const std::uint32_t boneCount = in.Count("bone count", kMaxBones, 2 + 64);
    const std::uint32_t shapeCount = in.Count("blend-shape count", kMaxBlendShapes, 2 + 4);
    if (vertexCount == 0 && channels != 0) in.Fail("has channels but no vertices");

    ArchiveMesh out;
    out.mesh = std::make_shared<Mesh>(name);
    auto readVectors = [&](const char* what) {
        // Checked before the vector is allocated, so a truncated file fails without reserving
        // memory for its claimed size.
        in.Need(static_cast<std::uint64_t>(vertexCount) * 12, what);
        std::vector<Vector3> v(vertexCount);
        for (auto& p : v) p = in.V3(what);
        return v;
    };
    out.mesh->SetVertices(readVectors("positions"));
    if (channels & kNormals) out.mesh->SetNormals(readVectors("normals"));
    if (channels & kUvs) {
        in.Need(static_cast<std::uint64_t>(vertexCount) * 8, "uvs");
        std::vector<Vector2> uv(vertexCount);
        for (auto& t : uv) {
            t.x = in.F("uvs");
            t.y = in.F("uvs");
        }
        out.mesh->SetUv(std::move(uv));
    }
    out.mesh->SetSubMeshCount(static_cast<int>(subMeshCount));
    for (std::uint32_t s = 0; s < subMeshCount; ++s) {
        // There is no fixed limit on indexes; the bytes left are the bound.
        const std::uint32_t indexCount = in.Count("index count", 0xffffffffu, 4);
        if (indexCount % 3 != 0) in.Fail("sub-mesh " + std::to_string(s) + " holds " + std::to_string(indexCount) + " indexes, not whole triangles");
        std::vector<std::uint32_t> indexes(indexCount);
        for (auto& index : indexes) {
            index = static_cast<std::uint32_t>(in.U(4, "indexes"));
            // In a mesh without vertices every index fails this test, so its sub-meshes can only
            // be empty.
            if (index >= vertexCount) in.Fail("sub-mesh " + std::to_string(s) + " names vertex " + std::to_string(index) + " of " + std::to_string(vertexCount));
        }
        if (!out.mesh->SetTriangles(std::move(indexes), static_cast<int>(s))) in.Fail("sub-mesh " + std::to_string(s) + " does not fit the mesh");
    }
    std::vector<Matrix4x4> poses;
    for (std::uint32_t b = 0; b < boneCount; ++b) {
        out.boneNames.push_back(in.Name("bone name"));
        Matrix4x4 pose;
        for (float& value : pose.m.v) value = in.F("bind pose");
        poses.push_back(pose);
    }
    out.mesh->SetBindposes(std::move(poses));
    if (channels & kBoneWeights) {
        // Four slots of a 2-byte index and a 4-byte weight make 24 bytes per vertex.
        in.Need(static_cast<std::uint64_t>(vertexCount) * 24, "bone weights");
        std::vector<BoneWeight> weights(vertexCount);
        for (auto& w : weights) {
            // The pointers let one loop fill the separately named fields. In a mesh without bones,
            // a slot of bone 0 with weight 0 passes, while bone 0 with weight 0.5 is refused.
            int* indexes[4] = {&w.boneIndex0, &w.boneIndex1, &w.boneIndex2, &w.boneIndex3};
            float* values[4] = {&w.weight0, &w.weight1, &w.weight2, &w.weight3};
            for (int i = 0; i < 4; ++i) {
                const auto bone = in.U(2, "bone weights");
                *values[i] = in.F("bone weights");
                // An unused slot names bone 0, as the writer leaves it.
                if (bone >= boneCount && !(bone == 0 && *values[i] == 0.0f)) {
                    in.Fail("a bone weight names bone " + std::to_string(bone) + " of " + std::to_string(boneCount));
                }
                *indexes[i] = static_cast<int>(bone);
            }
        }
        out.mesh->SetBoneWeights(std::move(weights));
    }
    for (std::uint32_t k = 0; k < shapeCount; ++k) {
        const std::string shape = in.Name("blend-shape name");
        // Frames are attached to a shape by its name alone, so a name may occur only once.
        if (out.mesh->GetBlendShapeIndex(shape) >= 0) in.Fail("blend shape '" + shape + "' appears twice");
        // A frame takes its weight plus two vectors per vertex: with 100 vertices, 4 + 2400 = 2404
        // bytes.
        const std::uint32_t frames = in.Count("frame count", kMaxFrames, 4 + static_cast<std::uint64_t>(vertexCount) * 24);
        if (frames == 0) in.Fail("blend shape '" + shape + "' has no frames");
        float previous = -1e30f;
        for (std::uint32_t f = 0; f < frames; ++f) {
            const float weight = in.F("frame weight");
            // Weights must rise strictly: 50, 100 passes, 50, 50 does not. The negated form also
            // catches NaN, which a test for weight <= previous would let through.
            if (!(weight > previous)) in.Fail("blend shape '" + shape + "' has frames out of order");
            previous = weight;
            auto deltas = readVectors("blend-shape offsets");
            auto normals = readVectors("blend-shape normals");
            if (!out.mesh->AddBlendShapeFrame(shape, weight, std::move(deltas), std::move(normals))) in.Fail("blend shape '" + shape + "' does not fit the mesh");
        }
    }
    // Leftover bytes mean the counts and the data disagree, so the mesh is refused even though
    // every field could be read.
    if (in.Left() != 0) in.Fail(std::to_string(in.Left()) + " stray bytes after the mesh");
    out.mesh->RecalculateBounds();
    return out;
}

// Counts are checked up front, but a name that is too long or a bad frame count is found midway.
// The exception then discards the partly filled buffer.
std::vector<std::uint8_t> ArchiveMesh::Write(const Mesh& mesh, const std::vector<std::string>& boneNames) {
    const auto vertexCount = static_cast<std::size_t>(mesh.VertexCount());
    // Names and poses are paired by index when the bones are written.
    if (boneNames.size() != mesh.Bindposes().size()) throw std::invalid_argument("one bone name per bind pose");
    if (vertexCount > kMaxVertices || boneNames.size() > kMaxBones || static_cast<std::uint32_t>(mesh.SubMeshCount()) > kMaxSubMeshes ||
        static_cast<std::uint32_t>(mesh.BlendShapeCount()) > kMaxBlendShapes) {
        throw std::invalid_argument("the mesh is too large for an archive");
    }
    std::uint16_t channels = 0;
    // A channel is written only with exactly one entry per vertex; an array of another size is
    // left out without an error. The vertexCount test matters because empty arrays would match a
    // count of 0 and set channels that Read refuses for a mesh without vertices. Normals and bone
    // weights together give 1 + 4 = 5.
    if (mesh.Normals().size() == vertexCount && vertexCount > 0) channels |= kNormals;
    if (mesh.Uv().size() == vertexCount && vertexCount > 0) channels |= kUvs;
    if (mesh.BoneWeights().size() == vertexCount && vertexCount > 0) channels |= kBoneWeights;
    Out out;
    // Copies the whole array, including its two trailing zero bytes, to match the 8 bytes Read
    // compares.
    out.bytes.assign(std::begin(kMagic), std::end(kMagic));
    out.U(kVersion, 2);
    out.U(channels, 2);
    out.U(vertexCount, 4);
    out.U(static_cast<std::uint32_t>(mesh.SubMeshCount()), 4);
    out.U(boneNames.size(), 4);
    out.U(static_cast<std::uint32_t>(mesh.BlendShapeCount()), 4);
    for (const auto& p : mesh.Vertices()) out.V3(p);
    if (channels & kNormals) {
        for (const auto& n : mesh.Normals()) out.V3(n);
    }
    if (channels & kUvs) {
        for (const auto& t : mesh.Uv()) {
            out.F(t.x);
            out.F(t.y);
        }
    }
    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
        const auto& indexes = mesh.GetTriangles(s);
        out.U(indexes.size(), 4);
        for (auto index : indexes) out.U(index, 4);
    }
    for (std::size_t b = 0; b < boneNames.size(); ++b) {
        out.Name(boneNames[b]);
        for (float value : mesh.Bindposes()[b].m.v) out.F(value);
    }
    if (channels & kBoneWeights) {
        for (const auto& w : mesh.BoneWeights()) {
            const int indexes[4] = {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3};
            const float values[4] = {w.weight0, w.weight1, w.weight2, w.weight3};
            for (int i = 0; i < 4; ++i) {
                // Valid bone indexes fit in 16 bits, since the bone count is capped at 1024.
                out.U(static_cast<std::uint16_t>(indexes[i]), 2);
                out.F(values[i]);
            }
        }
    }
    for (const auto& shape : mesh.BlendShapes()) {
        // Read refuses the same frame counts, so such a shape must not get into an archive.
        if (shape.frames.empty() || shape.frames.size() > kMaxFrames) throw std::invalid_argument("no or too many frames in " + shape.name);
        out.Name(shape.name);
        out.U(shape.frames.size(), 4);
        for (const auto& frame : shape.frames) {
            out.F(frame.weight);
            // Read expects one offset and one normal per vertex in every frame, so short arrays
            // are padded with zero vectors: with 4 vertices and 2 deltas, two zeros follow.
            // Entries beyond the vertex count are not written.
            for (std::size_t v = 0; v < vertexCount; ++v) out.V3(v < frame.deltaVertices.size() ? frame.deltaVertices[v] : Vector3{});
            for (std::size_t v = 0; v < vertexCount; ++v) out.V3(v < frame.deltaNormals.size() ? frame.deltaNormals[v] : Vector3{});
        }
    }
    // bytes is a member of out, not a local variable, so without std::move the return would copy
    // it.
    return std::move(out.bytes);
}

} // namespace engine
