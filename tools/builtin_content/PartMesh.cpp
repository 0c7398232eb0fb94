/*
 * Gathers simple solids in shared, parallel vertex arrays and turns them into one engine mesh.
 * Each solid appends its vertices through AddVertex, which asks the look for colour and the
 * weigher for bone weights, and then joins them through AddQuad, which reads the stored positions
 * and normals; the vertices therefore have to exist before their quads. Solids that overlap are
 * not merged. Build and Deltas leave the arrays unchanged, so blend-shape offsets can still be
 * computed after building, provided no solid was added in between.
 */
#include "tools/builtin_content/PartMesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace qv::tools {
namespace {

using engine::Vector2;
using engine::Vector3;

constexpr float kPi = std::numbers::pi_v<float>;

float Smooth(float from, float to, float x) {
    // Equal or reversed bounds give a hard step instead of a division by zero.
    if (to <= from) return x < from ? 0.0f : 1.0f;
    const float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Two vectors at right angles to `axis` (and to each other).
void Basis(const Vector3& axis, Vector3& u, Vector3& v) {
    // A cross product with a nearly parallel vector is close to zero and gives no reliable
    // direction, so an axis within about 26 degrees of the vertical is paired with Forward instead
    // of Up.
    const Vector3 helper = std::abs(axis.y) < 0.9f ? Vector3::Up() : Vector3::Forward();
    u = Vector3::Cross(helper, axis).Normalized();
    v = Vector3::Cross(axis, u).Normalized();
}

} // namespace

// Without a painter the vertex is white, and without a weigher it hangs fully on bone 0. The
// painter receives the normal before it is normalized, so one that measures angles has to
// normalize it itself.
void PartMesh::AddVertex(const Vector3& p, const Vector3& n, const Vector2& uv, const Look& look, const Weigher& weigh) {
    positions_.push_back(p);
    normals_.push_back(n.Normalized());
    uvs_.push_back({look.uvOrigin.x + uv.x * look.uvSize.x, look.uvOrigin.y + uv.y * look.uvSize.y});
    colors_.push_back(look.paint ? look.paint(p, n) : engine::Color(1, 1, 1, 1));
    weights_.push_back(weigh ? weigh(p) : engine::BoneWeight{1.0f, 0, 0, 0, 0, 0, 0, 0});
}

// Takes the corners in order around the quad and splits it along the diagonal from a to c.
void PartMesh::AddQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    // Clockwise triangles face the viewer: keep the winding whose face normal agrees with the
    // vertices' own normals.
    auto triangle = [this](std::uint32_t i, std::uint32_t j, std::uint32_t k) {
        const Vector3 face = Vector3::Cross(positions_[j] - positions_[i], positions_[k] - positions_[i]);
        // At a pole two corners coincide, and the triangle has neither an area nor a usable face
        // normal, so it is left out.
        if (face.SqrMagnitude() < 1e-14f) return;
        const Vector3 normal = normals_[i] + normals_[j] + normals_[k];
        if (Vector3::Dot(face, normal) >= 0.0f) {
            indices_.insert(indices_.end(), {i, j, k});
        } else {
            indices_.insert(indices_.end(), {i, k, j});
        }
    };
    triangle(a, b, c);
    triangle(a, c, d);
}

void PartMesh::AddEllipsoid(const Vector3& centre, const Vector3& radii, const engine::Quaternion& rotation, int rings,
                            int sectors, const Look& look, const Weigher& weigh,
                            const std::function<bool(const Vector3&)>& keep) {
    // With 8 rings and 12 sectors this adds 9 * 13 = 117 vertices. The first and last vertex of a
    // row share a position but need u = 0 and u = 1, so the row is one longer than the sector
    // count. Both counts have to be at least 1, as they are divisors.
    const auto base = static_cast<std::uint32_t>(positions_.size());
    for (int r = 0; r <= rings; ++r) {
        const float theta = kPi * static_cast<float>(r) / static_cast<float>(rings);  // from the +y pole
        for (int s = 0; s <= sectors; ++s) {
            const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(sectors);
            const Vector3 unit(std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi));
            const Vector3 local(unit.x * radii.x, unit.y * radii.y, unit.z * radii.z);
            // Dividing by the radii, where the position multiplies by them, gives the direction at
            // right angles to the ellipsoid's surface. No radius may be zero.
            const Vector3 normal(unit.x / radii.x, unit.y / radii.y, unit.z / radii.z);
            AddVertex(centre + rotation * local, rotation * normal,
                      {static_cast<float>(s) / static_cast<float>(sectors), 1.0f - static_cast<float>(r) / static_cast<float>(rings)},
                      look, weigh);
        }
    }
    const auto row = static_cast<std::uint32_t>(sectors + 1);
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < sectors; ++s) {
            const std::uint32_t a = base + static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(s);
            if (keep) {
                // The test sees the centre of the face in mesh space, after rotation. Only faces
                // are dropped: their vertices stay, and still count towards the limit in Build and
                // the length of Deltas.
                const Vector3 mid = (positions_[a] + positions_[a + 1] + positions_[a + row] + positions_[a + row + 1]) * 0.25f;
                if (!keep(mid)) continue;
            }
            AddQuad(a, a + 1, a + row + 1, a + row);
        }
    }
}

void PartMesh::AddTube(const Vector3& a, const Vector3& b, float ra, float rb, float depth, const Vector3& depthAxis,
                       int rings, int sectors, const Look& look, const Weigher& weigh, bool rounded) {
    if ((b - a).SqrMagnitude() <= 0.0f) throw std::invalid_argument("part mesh: a tube of no length");
    const Vector3 axis = (b - a).Normalized();
    // Rounded ends are centred on a and b, so tubes meeting at a joint overlap there.
    const Vector3 start = rounded ? a - axis * ra : a;
    // With rounded ends this is the length from tip to tip: points 0.3 apart with radii 0.15 and
    // 0.16 give 0.61. The profile's offsets run from 0 to this value.
    const float length = (b - a).Magnitude() + (rounded ? ra + rb : 0.0f);
    Vector3 u, v;
    Basis(axis, u, v);
    // Squeeze the section along the depth axis's part at right angles to the tube.
    Vector3 squeeze = depthAxis - axis * Vector3::Dot(depthAxis, axis);
    // A depth axis that runs along the tube has no part across it, so a perpendicular from Basis
    // stands in.
    if (squeeze.SqrMagnitude() < 1e-8f) squeeze = v;
    squeeze = squeeze.Normalized();
    const Vector3 wide = Vector3::Cross(axis, squeeze).Normalized();

    // Profile: a quarter circle of ra at a, the straight side, a quarter circle of rb at b.
    std::vector<Ring> profile;
    if (!rounded) {
        // Flat discs at both ends, the side straight between them.
        profile.push_back({0.0f, 0.0f, 0.0f});
        for (int i = 0; i <= rings; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(rings);
            profile.push_back({length * t, ra + (rb - ra) * t, (rb - ra) / length});
        }
        profile.push_back({length, 0.0f, 0.0f});
        AddProfile(start, axis, wide, squeeze, depth, length, profile, sectors, look, weigh, true);
        return;
    }
    // For 14 rings each cap takes 3 steps and the side 8, which gives 4 + 7 + 4 = 15 profile
    // rings. The side's loop leaves out both of its ends because the caps already hold those
    // rings.
    const int cap = std::max(2, rings / 4);
    for (int i = 0; i <= cap; ++i) {
        const float t = 0.5f * kPi * static_cast<float>(i) / static_cast<float>(cap);  // 0 at the tip
        profile.push_back({ra - ra * std::cos(t), ra * std::sin(t), 0.0f});
        // The cotangent of t makes the normal that of a sphere. The lower limit on the sine
        // prevents a division by zero at the tip, whose normal AddProfile sets itself.
        profile.back().slope = std::cos(t) / std::max(std::sin(t), 1e-3f);
    }
    const int middle = std::max(1, rings - 2 * cap);
    for (int i = 1; i < middle; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(middle);
        const float r = ra + (rb - ra) * t;
        profile.push_back({ra + (length - ra - rb) * t, r, (rb - ra) / std::max(length - ra - rb, 1e-3f)});
    }
    // Counts down so that the offsets keep rising towards the far tip; the negative slope leans
    // the normals forward along the axis.
    for (int i = cap; i >= 0; --i) {
        const float t = 0.5f * kPi * static_cast<float>(i) / static_cast<float>(cap);
        profile.push_back({length - rb + rb * std::cos(t), rb * std::sin(t), 0.0f});
        profile.back().slope = -std::cos(t) / std::max(std::sin(t), 1e-3f);
    }

    AddProfile(start, axis, wide, squeeze, depth, length, profile, sectors, look, weigh, false);
}

void PartMesh::AddProfile(const Vector3& a, const Vector3& axis, const Vector3& wide, const Vector3& squeeze, float depth,
                          float length, const std::vector<Ring>& profile, int sectors, const Look& look, const Weigher& weigh,
                          bool flat) {
    const auto base = static_cast<std::uint32_t>(positions_.size());
    const auto count = static_cast<int>(profile.size());
    for (int r = 0; r < count; ++r) {
        const Ring& ring = profile[static_cast<std::size_t>(r)];
        for (int s = 0; s <= sectors; ++s) {
            const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(sectors);
            const Vector3 radial = wide * std::cos(phi) + squeeze * (std::sin(phi) * depth);
            // The section is an ellipse, so its normal divides by depth where the position
            // multiplies by it. Depth must not be zero.
            const Vector3 radialNormal = wide * std::cos(phi) + squeeze * (std::sin(phi) / depth);
            const Vector3 p = a + axis * ring.offset + radial * ring.radius;
            // A widening side leans its normals back towards the start: a radius going from 0.155
            // to 0.25 over a length of 0.5 has a slope of 0.19.
            Vector3 n = radialNormal.Normalized() - axis * ring.slope;
            if (r == 0) n = axis * -1.0f;
            if (r == count - 1) n = axis;
            AddVertex(p, n, {static_cast<float>(s) / static_cast<float>(sectors), ring.offset / length}, look, weigh);
        }
        // A flat end needs its own ring of side vertices with the disc's normal.
        if (flat && (r == 1 || r == count - 2)) {
            for (int s = 0; s <= sectors; ++s) {
                const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(sectors);
                const Vector3 radial = wide * std::cos(phi) + squeeze * (std::sin(phi) * depth);
                AddVertex(a + axis * ring.offset + radial * ring.radius, r == 1 ? axis * -1.0f : axis,
                          {static_cast<float>(s) / static_cast<float>(sectors), ring.offset / length}, look, weigh);
            }
        }
    }
    // Rows of vertices; with flat ends the disc rows pair with their own copies of the end rings.
    const auto row = static_cast<std::uint32_t>(sectors + 1);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> strips;
    std::uint32_t at = base;
    std::vector<std::uint32_t> rowStart;
    for (int r = 0; r < count; ++r) {
        // Records the original row of each ring and steps over the copies. With flat ends and 20
        // sectors, counted from base, ring 0 starts at 0, ring 1 at 21, its copy at 42 and ring 2
        // at 63.
        rowStart.push_back(at);
        at += row;
        if (flat && (r == 1 || r == count - 2)) at += row;
    }
    for (int r = 0; r + 1 < count; ++r) {
        std::uint32_t from = rowStart[static_cast<std::size_t>(r)], to = rowStart[static_cast<std::size_t>(r + 1)];
        if (flat && r == 0) to += row;                 // the start disc meets the copy of ring 1
        if (flat && r == 1) from = rowStart[1];        // the side starts at ring 1 itself
        if (flat && r == count - 2) from += row;       // the end disc starts at the copy of the last ring
        for (int s = 0; s < sectors; ++s) {
            const std::uint32_t i = from + static_cast<std::uint32_t>(s), j = to + static_cast<std::uint32_t>(s);
            AddQuad(i, i + 1, j + 1, j);
        }
    }
}

void PartMesh::AddBox(const Vector3& centre, const Vector3& size, const engine::Quaternion& rotation, const Look& look,
                      const Weigher& weigh) {
    const Vector3 h = size * 0.5f;
    const Vector3 faces[6][2] = {{{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},
                                 {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}}};
    for (const auto& f : faces) {
        const Vector3 normal = f[0], up = f[1];
        const Vector3 right = Vector3::Cross(up, normal * -1.0f);
        // Scaling by the half size leaves one extent in each vector: for size (2, 4, 6) and the +x
        // face they are (1, 0, 0), (0, 0, 3) and (0, 2, 0). Each face has four vertices of its
        // own, which keeps the edges hard.
        const Vector3 c = Vector3::Scale(normal, h), r = Vector3::Scale(right, h), u = Vector3::Scale(up, h);
        const auto first = static_cast<std::uint32_t>(positions_.size());
        const Vector3 corners[4] = {c - r - u, c - r + u, c + r + u, c + r - u};
        const Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int i = 0; i < 4; ++i) AddVertex(centre + rotation * corners[i], rotation * normal, uv[i], look, weigh);
        AddQuad(first, first + 1, first + 2, first + 3);
    }
}

// Returns one offset per vertex in the order of adding, including vertices that no face uses.
std::vector<Vector3> PartMesh::Deltas(const std::function<Vector3(const Vector3&)>& delta) const {
    std::vector<Vector3> out;
    out.reserve(positions_.size());
    for (const Vector3& p : positions_) out.push_back(delta(p));
    return out;
}

engine::Mesh PartMesh::Build(const std::string& name, const std::vector<engine::Matrix4x4>& bindposes) const {
    if (positions_.size() > 65535) throw std::length_error("part mesh: " + name + " has more than 65535 vertices");
    engine::Mesh mesh(name);
    mesh.SetVertices(positions_);
    mesh.SetNormals(normals_);
    mesh.SetUv(uvs_);
    mesh.SetColors(colors_);
    mesh.SetTriangles(indices_, 0);
    // Without bind poses the mesh stays unskinned and the gathered weights are not passed on. With
    // them, the weights' bone numbers are indices into that list.
    if (!bindposes.empty()) {
        mesh.SetBindposes(bindposes);
        mesh.SetBoneWeights(weights_);
    }
    mesh.RecalculateBounds();
    return mesh;
}

PartMesh::Weigher PartMesh::OnBone(int bone) {
    return [bone](const Vector3&) { return engine::BoneWeight{1.0f, 0.0f, 0.0f, 0.0f, bone, 0, 0, 0}; };
}

PartMesh::Weigher PartMesh::Between(int boneA, int boneB, const Vector3& a, const Vector3& b, float from, float to) {
    return [=](const Vector3& p) {
        const Vector3 ab = b - a;
        // Not clamped: t is negative before a and above 1 beyond b, which is why a range may end
        // at 1.05. The lower limit on the divisor covers two points that coincide.
        const float t = Vector3::Dot(p - a, ab) / std::max(ab.SqrMagnitude(), 1e-8f);
        const float w = Smooth(from, to, t);
        if (w <= 0.0f) return engine::BoneWeight{1.0f, 0.0f, 0.0f, 0.0f, boneA, 0, 0, 0};
        if (w >= 1.0f) return engine::BoneWeight{1.0f, 0.0f, 0.0f, 0.0f, boneB, 0, 0, 0};
        return engine::BoneWeight{1.0f - w, w, 0.0f, 0.0f, boneA, boneB, 0, 0};
    };
}

PartMesh::Painter PartMesh::EyeBall(const engine::Color& iris) {
    return [iris](const engine::Vector3&, const engine::Vector3& n) {
        // The limits are cosines of the angle to the forward axis: up to about 17 degrees is
        // pupil, up to about 33 degrees iris, and the rest white.
        const float front = engine::Vector3::Dot(n.Normalized(), engine::Vector3::Forward());
        if (front > 0.955f) return engine::Color(0.03f, 0.03f, 0.04f, 1);
        if (front > 0.84f) return iris;
        return engine::Color(0.96f, 0.95f, 0.93f, 1);
    };
}

PartMesh::Painter PartMesh::Plain(const engine::Color& color) {
    return [color](const Vector3&, const Vector3&) { return color; };
}

} // namespace qv::tools
