/*
 * Turns a mesh into a compact byte record and back, and merges several placed meshes into one.
 * WriteMesh appends blocks to a byte vector and TryReadMesh walks them with a Reader, so both must
 * agree on block order and sizes: the blocks carry no tags. The caller must pass the same skinning
 * choice to both, since the record does not say whether it holds skinning data. A short record
 * makes Reader throw, which TryReadMesh turns into an error value. Combine works apart from this:
 * one pass sizes the channels, a second fills them at a running vertex offset.
 */
#include "characters/mesh/MeshBakingUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/Log.h"

namespace qv {
namespace {

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using Bytes = std::vector<std::uint8_t>;

// Bits of the record's format byte. They tell the reader which per-vertex blocks follow the
// header, so a new bit needs a block in both WriteMesh and TryReadMesh, and the mask check there
// must let it through.
constexpr std::uint8_t HAS_POSITIONS = 1, HAS_NORMALS = 2, HAS_TANGENTS = 4, HAS_UVS = 8;

// Low byte first, so 0x1234 becomes 34 12. Higher bits are dropped without notice, which is why
// WriteMesh checks its mesh counts before it writes any.
void PutU16(Bytes& out, std::size_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
// Stores the bit pattern low byte first through shifts, so the record does not depend on the
// host's byte order: 1.0f is 0x3F800000 and is written as 00 00 80 3F.
void PutF32(Bytes& out, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF));
}
// Maps lo..hi onto 0..65535 and cuts off the fraction: 0.5 in a range of 0 to 1 gives 32767.5,
// stored as 32767. Needs hi above lo, which the block writers arrange by widening the range around
// their first point.
std::uint16_t Quantise16(float value, float lo, float hi, bool clamp) {
    float q = (value - lo) / (hi - lo) * 65535.0f;
    if (clamp) q = std::clamp(q, 0.0f, 65535.0f);
    return static_cast<std::uint16_t>(q);
}
// Maps -1 to 1, 0 to 128 and 1 to 255, so zero survives the round trip exactly. Other values lose
// their fraction: 0.5 gives 191, read back as 63/127, about 0.496. Anything longer than a unit
// component, as a blend-shape delta can be, saturates at the ends.
std::uint8_t DirectionByte(float c) { return static_cast<std::uint8_t>(std::clamp(c * 127.0f + 128.0f, 0.0f, 255.0f)); }

// Writes six range floats, then three 16-bit values per point. No point count is stored: the
// reader must already know it, and an empty list writes nothing at all, not even the ranges.
void WriteVector3Block(Bytes& out, const std::vector<Vector3>& v) {
    if (v.empty()) return;
    // Starting with a small margin keeps the range open on an axis where the points agree: if each
    // x is 2, the range is 1.9995 to 2.0005 and Quantise16 does not divide by zero.
    Vector3 lo = v[0] - Vector3::One() * 0.0005f, hi = v[0] + Vector3::One() * 0.0005f;
    for (const Vector3& p : v) lo = Vector3::Min(lo, p), hi = Vector3::Max(hi, p);
    // Min and max alternate per axis; QuantisedBlock picks them up as r[2 * a] and r[2 * a + 1].
    for (float f : {lo.x, hi.x, lo.y, hi.y, lo.z, hi.z}) PutF32(out, f);
    for (const Vector3& p : v) {
        PutU16(out, Quantise16(p.x, lo.x, hi.x, true));
        PutU16(out, Quantise16(p.y, lo.y, hi.y, true));
        PutU16(out, Quantise16(p.z, lo.z, hi.z, true));
    }
}

void WriteVector2Block(Bytes& out, const std::vector<Vector2>& v) {
    if (v.empty()) return;
    Vector2 lo{v[0].x - 0.001f, v[0].y - 0.001f}, hi{v[0].x + 0.001f, v[0].y + 0.001f};
    for (const Vector2& p : v) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    for (float f : {lo.x, hi.x, lo.y, hi.y}) PutF32(out, f);
    for (const Vector2& p : v) {
        // Goes without the clamp because the loop above has stretched lo and hi over each point,
        // so the quotient stays between 0 and 1.
        PutU16(out, Quantise16(p.x, lo.x, hi.x, false));
        PutU16(out, Quantise16(p.y, lo.y, hi.y, false));
    }
}

void WriteDirections(Bytes& out, const std::vector<Vector3>& v) {
    for (const Vector3& d : v) {
        out.push_back(DirectionByte(d.x));
        out.push_back(DirectionByte(d.y));
        out.push_back(DirectionByte(d.z));
    }
}

// A cursor over the record's bytes. Each read checks the remaining length through Need before it
// moves at_, except Direction, whose callers check for a whole block first. The bytes are borrowed
// and must outlive the reader.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t Remaining() const { return bytes_.size() - at_; }
    // Throws Short when the record ends before `n` bytes.
    void Need(std::size_t n, const char* what) const {
        if (Remaining() < n) throw Short{what};
    }
    std::uint16_t U16() {
        Need(2, "a count");
        const std::uint16_t v = static_cast<std::uint16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
        at_ += 2;
        return v;
    }
    std::uint8_t U8() {
        Need(1, "the format byte");
        return bytes_[at_++];
    }
    float F32() {
        Need(4, "a float");
        std::uint32_t u = 0;
        // The cast comes before the shift so that the top byte is moved in unsigned arithmetic; as
        // a promoted int, a byte of 0x80 or more would not fit after a shift by 24.
        for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(bytes_[at_ + static_cast<std::size_t>(i)]) << (8 * i);
        at_ += 4;
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    // n points of Axes coordinates: a (min, max) float pair per axis, then 16 bits per coordinate spread
    // evenly over its axis's range.
    template <class V, std::size_t Axes>
    std::vector<V> QuantisedBlock(std::size_t n, const char* what) {
        std::vector<V> out;
        // Mirrors the writers, which emit no ranges for an empty list; reading them here would eat
        // the next block's bytes.
        if (n == 0) return out;
        // Eight bytes of range and two per point for each axis: two 3-axis points take 3 * (8 + 4)
        // = 36 bytes. Checking the whole block first means an overlong count fails before memory
        // is reserved for it.
        Need(Axes * (8 + 2 * n), what);
        float r[2 * Axes];
        for (float& f : r) f = F32();
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            float c[Axes];
            for (std::size_t a = 0; a < Axes; ++a) {
                const float q = U16();
                // Undoes Quantise16: 0 gives the axis minimum and 65535 the maximum. In a range of
                // 0 to 2, a stored 16384 comes back as about 0.50001.
                c[a] = r[2 * a] + (r[2 * a + 1] - r[2 * a]) * q / 65535.0f;
            }
            // Must be a compile-time choice, since the three-value form would not compile for a
            // two-component point.
            if constexpr (Axes == 3) {
                out.push_back({c[0], c[1], c[2]});
            } else {
                out.push_back({c[0], c[1]});
            }
        }
        return out;
    }
    std::vector<Vector3> Vector3Block(std::size_t n, const char* what) { return QuantisedBlock<Vector3, 3>(n, what); }
    std::vector<Vector2> Vector2Block(std::size_t n, const char* what) { return QuantisedBlock<Vector2, 2>(n, what); }
    // Inverse of DirectionByte, without a bounds check of its own: call Need for the whole block
    // first.
    float Direction() { return (static_cast<float>(bytes_[at_++]) - 128.0f) / 127.0f; }
    std::vector<Vector3> Directions3(std::size_t n, const char* what) {
        Need(3 * n, what);
        std::vector<Vector3> out;
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Separate declarators are evaluated left to right, which keeps the bytes in x, y, z
            // order. As plain function arguments their order would be unspecified.
            const float x = Direction(), y = Direction(), z = Direction();
            out.push_back({x, y, z});
        }
        return out;
    }
    std::vector<Vector4> Directions4(std::size_t n, const char* what) {
        Need(4 * n, what);
        std::vector<Vector4> out;
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const float x = Direction(), y = Direction(), z = Direction(), w = Direction();
            out.push_back({x, y, z, w});
        }
        return out;
    }
    std::string Text(std::size_t n) {
        Need(n, "a blend-shape name");
        std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return s;
    }

    // Thrown by Need and caught at the end of TryReadMesh. It holds only a pointer, so what must
    // outlive the throw; the callers pass string literals.
    struct Short {
        const char* what;
    };

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

} // namespace

// Layout: vertex count, triangle count, bind pose count (only with skinning), format byte,
// positions, normals, tangents, texture coordinates, skinning data, triangle indices, blend
// shapes, bounds, colours. TryReadMesh consumes them in exactly this order.
std::vector<std::uint8_t> MeshBakingUtilities::WriteMesh(const engine::Mesh* mesh, bool saveTangents,
                                                         bool writeSkinning) {
    if (!mesh) {
        engine::Log::Error("No mesh given!");
        return {};
    }
    // The reader refuses counts above MAX_COUNT and 16 bits hold no more: such a record would be
    // written only to be lost.
    const std::size_t vertexCount = mesh->Vertices().size();
    const std::size_t triangleCount = mesh->Triangles().size() / 3;
    if (vertexCount > static_cast<std::size_t>(MAX_COUNT) || triangleCount > static_cast<std::size_t>(MAX_COUNT) ||
        mesh->Bindposes().size() > 0xFFFF || mesh->BlendShapes().size() > 0xFFFF) {
        engine::Log::Error("The mesh " + mesh->Name() + " is too large to store: " + std::to_string(vertexCount) + " vertices, " +
                           std::to_string(triangleCount) + " triangles");
        return {};
    }
    Bytes out;
    const auto& positions = mesh->Vertices();
    const auto& normals = mesh->Normals();
    const auto& tangents = mesh->Tangents();
    const auto& uv = mesh->Uv();
    const std::vector<std::uint32_t> indices = mesh->Triangles();
    const std::size_t v = positions.size();
    std::uint8_t format = HAS_POSITIONS;
    if (!normals.empty()) format |= HAS_NORMALS;
    // The bit is set under the same two conditions that make the tangent loop below emit bytes. If
    // they differed, the reader would take the following block for tangents or the reverse.
    if (saveTangents && !tangents.empty()) format |= HAS_TANGENTS;
    if (!uv.empty()) format |= HAS_UVS;

    PutU16(out, v);
    PutU16(out, indices.size() / 3);
    if (writeSkinning) PutU16(out, mesh->Bindposes().size());
    out.push_back(format);
    WriteVector3Block(out, positions);
    WriteDirections(out, normals);
    if (saveTangents) {
        for (const Vector4& t : tangents) {
            for (float c : {t.x, t.y, t.z, t.w}) out.push_back(DirectionByte(c));
        }
    }
    WriteVector2Block(out, uv);
    if (writeSkinning) {
        for (const engine::Matrix4x4& m : mesh->Bindposes()) {
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) PutF32(out, m.m(r, c));
            }
        }
        // Four floats and four 16-bit indices make 24 bytes per entry. No count is stored; the
        // reader takes one entry per vertex.
        for (const engine::BoneWeight& w : mesh->BoneWeights()) {
            for (float f : {w.weight0, w.weight1, w.weight2, w.weight3}) PutF32(out, f);
            for (int i : {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3}) PutU16(out, static_cast<std::size_t>(i));
        }
    }
    for (std::uint32_t i : indices) PutU16(out, i);
    const auto& shapes = mesh->BlendShapes();
    PutU16(out, shapes.size());
    for (const engine::BlendShape& shape : shapes) {
        PutU16(out, shape.name.size());
        out.insert(out.end(), shape.name.begin(), shape.name.end());
        // Only the first frame is stored, without its weight; the reader gives it a weight of 100.
        // A shape with no frames is written as zero deltas.
        const engine::BlendShapeFrame* frame = shape.frames.empty() ? nullptr : &shape.frames[0];
        // Brings a delta list to exactly v entries, padding with zeros or cutting the excess,
        // because the reader takes the length of each shape block from the vertex count in the
        // header.
        auto full = [&](const std::vector<Vector3>* d) {
            std::vector<Vector3> r(v, Vector3::Zero());
            if (d) std::copy_n(d->begin(), std::min(d->size(), v), r.begin());
            return r;
        };
        WriteVector3Block(out, full(frame ? &frame->deltaVertices : nullptr));
        WriteDirections(out, full(frame ? &frame->deltaNormals : nullptr));
        WriteDirections(out, full(frame ? &frame->deltaTangents : nullptr));
    }
    const engine::Bounds& b = mesh->GetBounds();
    // Centre and size travel as a block of two points sharing one range per axis, so they are
    // subject to the same 16-bit rounding as positions.
    WriteVector3Block(out, {b.center, b.Size()});
    const auto& colors = mesh->Colors();
    // An optional tail: without colours nothing is written, and the reader recognises that by
    // having no bytes left after the bounds.
    if (!colors.empty()) {
        PutU16(out, colors.size());
        for (const engine::Color& c : colors) {
            const engine::Color32 c32(c);
            out.insert(out.end(), {c32.r, c32.g, c32.b, c32.a});
        }
    }
    return out;
}

std::unique_ptr<engine::Mesh> MeshBakingUtilities::TryReadMesh(std::span<const std::uint8_t> bytes,
                                                               bool readSkinning, ReadError& error) {
    // Clears what an earlier call may have left, so kind is None after a success.
    error = {};
    // Returns a null pointer constant, which lets each failure fill in the error and leave the
    // method in one statement.
    auto reject = [&](ReadError::Kind kind, std::string message) {
        error.kind = kind;
        error.message = std::move(message);
        return nullptr;
    };
    // Two 16-bit counts and the format byte need at least five bytes. Shorter input counts as
    // Rejected, not Truncated.
    if (bytes.size() <= 4) return reject(ReadError::Kind::Rejected, "Invalid mesh file!");
    Reader in(bytes);
    try {
        const std::size_t v = in.U16();
        const std::size_t t = in.U16();
        const std::size_t b = readSkinning ? in.U16() : 0;
        const std::uint8_t format = in.U8();
        // A 16-bit field can hold up to 65535, so counts from 64001 upwards reach this check and
        // are refused.
        if (v > MAX_COUNT) return reject(ReadError::Kind::Rejected, "Invalid vertex count in the mesh data!");
        if (t > MAX_COUNT) return reject(ReadError::Kind::Rejected, "Invalid triangle count in the mesh data!");
        // The mask keeps the positions bit and the four high bits, so positions are required and
        // unknown bits refused: 0x03 (positions and normals) passes, 0x02 and 0x11 do not.
        if ((format & 0xF1) != HAS_POSITIONS) {
            return reject(ReadError::Kind::Rejected, "Invalid vertex format in the mesh data!");
        }
        auto mesh = std::make_unique<engine::Mesh>();
        mesh->SetVertices(in.Vector3Block(v, "the positions"));
        // Records without a channel say so in the format byte and carry no bytes for it.
        if (format & HAS_NORMALS) mesh->SetNormals(in.Directions3(v, "the normals"));
        if (format & HAS_TANGENTS) mesh->SetTangents(in.Directions4(v, "the tangents"));
        if (format & HAS_UVS) mesh->SetUv(in.Vector2Block(v, "the texture coordinates"));
        if (readSkinning) {
            // A bind pose is 16 floats, 64 bytes, and a vertex's weights are 24. One check covers
            // both arrays before either is allocated.
            in.Need(64 * b + 24 * v, "the skinning data");
            std::vector<engine::Matrix4x4> poses(b);
            for (engine::Matrix4x4& m : poses) {
                for (int r = 0; r < 4; ++r) {
                    for (int c = 0; c < 4; ++c) m.m(r, c) = in.F32();
                }
            }
            std::vector<engine::BoneWeight> weights(v);
            for (engine::BoneWeight& w : weights) {
                // The comma operators fix the reading order, so these statements must keep the
                // writer's order of four weights, then four indices.
                w.weight0 = in.F32(), w.weight1 = in.F32(), w.weight2 = in.F32(), w.weight3 = in.F32();
                w.boneIndex0 = in.U16(), w.boneIndex1 = in.U16(), w.boneIndex2 = in.U16(), w.boneIndex3 = in.U16();
            }
            mesh->SetBindposes(std::move(poses));
            mesh->SetBoneWeights(std::move(weights));
        }
        // Three 16-bit indices per triangle, hence six bytes; the header holds triangles, not
        // indices.
        in.Need(6 * t, "the triangle indices");
        std::vector<std::uint32_t> indices(3 * t);
        for (std::uint32_t& i : indices) i = in.U16();
        if (!mesh->SetTriangles(std::move(indices), 0)) {
            return reject(ReadError::Kind::Rejected, "Triangle indices past the vertices in the mesh data!");
        }
        // A record may end after the indices. It then has no shapes and its bounds are computed
        // from the vertices.
        if (in.Remaining() > 0) {
            const std::size_t shapes = in.U16();
            for (std::size_t s = 0; s < shapes; ++s) {
                const std::string name = in.Text(in.U16());
                std::vector<Vector3> dv = in.Vector3Block(v, "a blend shape");
                std::vector<Vector3> dn = in.Directions3(v, "a blend shape");
                std::vector<Vector3> dt = in.Directions3(v, "a blend shape");
                // With no vertices the shape is dropped, but its name has still been read, so the
                // cursor stands at the next shape.
                if (v > 0) mesh->AddBlendShapeFrame(name, 100.0f, std::move(dv), std::move(dn), std::move(dt));
            }
            const std::vector<Vector3> box = in.Vector3Block(2, "the bounds");
            // The block either yields two points or throws, so both elements exist.
            mesh->SetBounds(engine::Bounds::FromCenterSize(box[0], box[1]));
        } else {
            mesh->RecalculateBounds();
        }
        if (in.Remaining() > 0) {
            const std::size_t k = in.U16();
            // Comes before the comparison with v, so a tail that is too short is reported as
            // Truncated even when its count is wrong as well.
            in.Need(4 * k, "the colours");
            // A count of zero is accepted and leaves the mesh without colours. Bytes after the
            // colours are ignored.
            if (k != 0 && k != v) return reject(ReadError::Kind::Rejected, "Colour count differs from the vertex count!");
            std::vector<engine::Color> colors(k);
            for (engine::Color& c : colors) {
                const std::uint8_t r = in.U8(), g = in.U8(), bl = in.U8(), a = in.U8();
                c = engine::Color32(r, g, bl, a);
            }
            if (k) mesh->SetColors(std::move(colors));
        }
        return mesh;
    } catch (const Reader::Short& s) {
        return reject(ReadError::Kind::Truncated, std::string("The mesh data ends inside ") + s.what + "!");
    }
}

std::unique_ptr<engine::Mesh> MeshBakingUtilities::ReadMesh(std::span<const std::uint8_t> bytes, bool readSkinning) {
    ReadError error;
    auto mesh = TryReadMesh(bytes, readSkinning, error);
    if (!mesh) engine::Log::Error(error.message);
    return mesh;
}

// Here and in the other Copy methods the destination must already hold offset + source.size()
// entries; nothing checks it. Entries beyond a shorter source keep the value they had.
void MeshBakingUtilities::CopyVerts(std::span<const Vector3> source, std::span<Vector3> destination, std::size_t offset,
                                    const engine::Matrix4x4& transform) {
    for (std::size_t i = 0; i < source.size(); ++i) destination[offset + i] = transform.MultiplyPoint(source[i]);
}

// MultiplyVector leaves out the matrix's translation, which must not affect a direction, and
// normalising removes the length that scaling adds.
void MeshBakingUtilities::CopyNormal(std::span<const Vector3> source, std::span<Vector3> destination, std::size_t offset,
                                     const engine::Matrix4x4& transform) {
    for (std::size_t i = 0; i < source.size(); ++i) destination[offset + i] = transform.MultiplyVector(source[i]).Normalized();
}

void MeshBakingUtilities::CopyTangents(std::span<const Vector4> source, std::span<Vector4> destination, std::size_t offset,
                                       const engine::Matrix4x4& transform) {
    for (std::size_t i = 0; i < source.size(); ++i) {
        const Vector4& t = source[i];
        const Vector3 d = transform.MultiplyVector({t.x, t.y, t.z}).Normalized();
        // w is the tangent's handedness sign, not part of the direction, so it bypasses the
        // matrix.
        destination[offset + i] = {d.x, d.y, d.z, t.w};
    }
}

void MeshBakingUtilities::CopyUV(std::span<const Vector2> source, std::span<Vector2> destination, std::size_t offset) {
    std::copy(source.begin(), source.end(), destination.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::unique_ptr<engine::Mesh> MeshBakingUtilities::Combine(std::span<const MeshInstance> instances) {
    std::size_t vertexTotal = 0;
    bool normals = false, tangents = false, uv = false, uv2 = false, colors = false, weights = false;
    // Shapes by name in the order they first occur, with the frame weights of the first mesh that has them.
    std::vector<std::pair<std::string, std::vector<float>>> shapes;
    // Decides which channels the result has: one instance with a channel is enough to give it to
    // all. Null meshes are skipped here and in the filling pass alike; otherwise the offsets would
    // no longer match vertexTotal.
    for (const MeshInstance& instance : instances) {
        const engine::Mesh* mesh = instance.mesh;
        if (!mesh) continue;
        vertexTotal += mesh->Vertices().size();
        normals |= !mesh->Normals().empty();
        tangents |= !mesh->Tangents().empty();
        uv |= !mesh->Uv().empty();
        uv2 |= !mesh->Uv2().empty();
        colors |= !mesh->Colors().empty();
        weights |= !mesh->BoneWeights().empty();
        for (const engine::BlendShape& shape : mesh->BlendShapes()) {
            const bool known = std::any_of(shapes.begin(), shapes.end(), [&](const auto& s) { return s.first == shape.name; });
            if (known) continue;
            std::vector<float> frameWeights;
            for (const engine::BlendShapeFrame& frame : shape.frames) frameWeights.push_back(frame.weight);
            shapes.emplace_back(shape.name, std::move(frameWeights));
        }
    }
    // Each channel is either empty or one entry per combined vertex. The prefilled values are what
    // an instance lacking the channel ends up with.
    std::vector<Vector3> outVertices(vertexTotal), outNormals(normals ? vertexTotal : 0);
    std::vector<Vector4> outTangents(tangents ? vertexTotal : 0);
    std::vector<Vector2> outUv(uv ? vertexTotal : 0), outUv2(uv2 ? vertexTotal : 0);
    std::vector<engine::Color> outColors(colors ? vertexTotal : 0, engine::Color::White());
    std::vector<engine::BoneWeight> outWeights(weights ? vertexTotal : 0);
    struct ShapeFrames {
        std::vector<std::vector<Vector3>> vertices, normals, tangents;
    };
    // Runs parallel to shapes: the same index gives a shape's name and weights there and its
    // deltas here. Zero deltas keep vertices still when their instance lacks the shape.
    std::vector<ShapeFrames> shapeData(shapes.size());
    for (std::size_t s = 0; s < shapes.size(); ++s) {
        const std::size_t frames = shapes[s].second.size();
        shapeData[s].vertices.assign(frames, std::vector<Vector3>(vertexTotal, Vector3::Zero()));
        shapeData[s].normals.assign(frames, std::vector<Vector3>(vertexTotal, Vector3::Zero()));
        shapeData[s].tangents.assign(frames, std::vector<Vector3>(vertexTotal, Vector3::Zero()));
    }
    std::vector<std::uint32_t> triangles;
    std::size_t offset = 0;
    for (const MeshInstance& instance : instances) {
        const engine::Mesh* mesh = instance.mesh;
        if (!mesh) continue;
        const engine::Matrix4x4& m = instance.transform;
        CopyVerts(mesh->Vertices(), outVertices, offset, m);
        if (uv) CopyUV(mesh->Uv(), outUv, offset);
        if (uv2) CopyUV(mesh->Uv2(), outUv2, offset);
        if (normals) CopyNormal(mesh->Normals(), outNormals, offset, m);
        if (tangents) CopyTangents(mesh->Tangents(), outTangents, offset, m);
        if (colors) std::copy(mesh->Colors().begin(), mesh->Colors().end(), outColors.begin() + static_cast<std::ptrdiff_t>(offset));
        if (weights) {
            std::copy(mesh->BoneWeights().begin(), mesh->BoneWeights().end(),
                      outWeights.begin() + static_cast<std::ptrdiff_t>(offset));
        }
        for (const engine::BlendShape& shape : mesh->BlendShapes()) {
            const auto at = std::find_if(shapes.begin(), shapes.end(), [&](const auto& s) { return s.first == shape.name; });
            // The search cannot miss, because the first pass has entered each shape name of these
            // same meshes.
            ShapeFrames& data = shapeData[static_cast<std::size_t>(at - shapes.begin())];
            // The frame count comes from the first mesh with this name. If that has one frame and
            // a later mesh two, the later mesh's second frame is dropped.
            for (std::size_t f = 0; f < shape.frames.size() && f < data.vertices.size(); ++f) {
                const engine::BlendShapeFrame& frame = shape.frames[f];
                for (std::size_t i = 0; i < frame.deltaVertices.size(); ++i) {
                    // Deltas are differences between positions, so the instance's translation must
                    // not be added; rotation and scale still apply, and the length is kept.
                    data.vertices[f][offset + i] = m.MultiplyVector(frame.deltaVertices[i]);
                }
                for (std::size_t i = 0; i < frame.deltaNormals.size(); ++i) {
                    data.normals[f][offset + i] = m.MultiplyVector(frame.deltaNormals[i]);
                }
                for (std::size_t i = 0; i < frame.deltaTangents.size(); ++i) {
                    data.tangents[f][offset + i] = m.MultiplyVector(frame.deltaTangents[i]);
                }
            }
        }
        // Indices move past the vertices already placed: after a first mesh of 100 vertices, index
        // 3 of the second becomes 103. The offset may therefore only advance after this loop.
        for (std::uint32_t index : mesh->Triangles()) triangles.push_back(index + static_cast<std::uint32_t>(offset));
        offset += mesh->Vertices().size();
    }
    auto combined = std::make_unique<engine::Mesh>("Combined Character");
    combined->SetVertices(std::move(outVertices));
    combined->SetNormals(std::move(outNormals));
    combined->SetTangents(std::move(outTangents));
    combined->SetUv(std::move(outUv));
    combined->SetUv2(std::move(outUv2));
    combined->SetColors(std::move(outColors));
    combined->SetBoneWeights(std::move(outWeights));
    combined->SetTriangles(std::move(triangles), 0);
    for (std::size_t s = 0; s < shapes.size(); ++s) {
        for (std::size_t f = 0; f < shapes[s].second.size(); ++f) {
            // Moves the delta arrays out, so shapeData is spent after this loop. Each frame has
            // vertexTotal entries, matching the vertices set above.
            combined->AddBlendShapeFrame(shapes[s].first, shapes[s].second[f], std::move(shapeData[s].vertices[f]),
                                         std::move(shapeData[s].normals[f]), std::move(shapeData[s].tangents[f]));
        }
    }
    combined->RecalculateBounds();
    return combined;
}

void MeshBakingUtilities::MakeColoursOpaque(engine::Mesh& mesh) {
    if (mesh.Colors().empty()) return;
    // Edits a copy and hands it back through SetColors; a mesh without colours is left without
    // them.
    std::vector<engine::Color> colours = mesh.Colors();
    for (engine::Color& c : colours) c.a = 1.0f;
    mesh.SetColors(std::move(colours));
}

std::unique_ptr<engine::Mesh> MeshBakingUtilities::Duplicate(const engine::Mesh* mesh) {
    if (!mesh) return nullptr;
    return std::make_unique<engine::Mesh>(*mesh);
}

// For example, with names {hip, jaw} and a map of hip to 0 and jaw to 7, index 1 becomes 7. All
// four indices are renumbered whatever their weight, so a slot with weight 0 also needs a valid
// index and a mapped name. The weight is taken by value, so a throw leaves the caller's copy
// unchanged.
engine::BoneWeight MeshBakingUtilities::RecalculateBoneIndexes(engine::BoneWeight weight, const std::map<std::string, int>& map,
                                                               std::span<const std::string> names) {
    auto renumber = [&](int& index) {
        if (index < 0 || static_cast<std::size_t>(index) >= names.size()) {
            throw std::out_of_range("bone index " + std::to_string(index) + " past the " + std::to_string(names.size()) +
                                    " bone names");
        }
        index = map.at(names[static_cast<std::size_t>(index)]);
    };
    renumber(weight.boneIndex0);
    renumber(weight.boneIndex1);
    renumber(weight.boneIndex2);
    renumber(weight.boneIndex3);
    return weight;
}

} // namespace qv
