/*
 * Lays a backdrop as pairs of vertices, one pair per row, walking the length in equal steps and
 * splitting each step between forward and up by the curve's height. The constructors settle the
 * curve first, because Build reads it for each row. Build appends to the three public lists, which
 * GetMesh then hands to a new mesh.
 */
#include "creator/CreateBackgroundMesh.h"

#include "creator/FCurve.h"

#include "engine/Log.h"
#include "engine/Mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qv {

CreateBackgroundMesh::CreateBackgroundMesh(float width, float length, float xOffset, float zOffset, int divisions)
    : polygonWidth(width), polygonLength(length) {
    if (!BuildMeshCurve()) engine::Log::Error("CreateBackgroundMesh: no backdrop curve; the backdrop is flat");
    Build(xOffset, zOffset, divisions);
}

CreateBackgroundMesh::CreateBackgroundMesh(float width, float length, float xOffset, float zOffset, int divisions,
                                           engine::AnimationCurve curve)
    : polygonWidth(width), polygonLength(length), heightCurve(std::move(curve)), hasCurve_(true) {
    Build(xOffset, zOffset, divisions);
}

bool CreateBackgroundMesh::BuildMeshCurve() {
    std::optional<engine::AnimationCurve> curve = FCurve::LoadCurveResource(CURVE_RESOURCE);
    if (!curve) return false;
    heightCurve = std::move(*curve);
    hasCurve_ = true;
    return true;
}

void CreateBackgroundMesh::Build(float xOffset, float zOffset, int divisions) {
    // Written as a negated comparison so that a NaN length is refused too.
    if (divisions <= 0 || divisions > MAX_DIVISIONS || !(polygonLength > 0.0f) || !std::isfinite(polygonLength)) {
        throw std::invalid_argument("CreateBackgroundMesh: the length must be positive and the divisions 1 to 4096");
    }
    const float step = polygonLength / static_cast<float>(divisions);
    const float smallest = std::numeric_limits<float>::denorm_min();
    float s = 0.0f, y = 0.0f, z = 0.0f;
    std::uint32_t offset = 0;
    // The single-precision sum decides the row count, as the rows are laid.
    while (s < polygonLength + smallest) {
        const float h = hasCurve_ ? heightCurve.Evaluate(s / polygonLength) : 0.0f;
        BuildStrip(engine::Vector3(xOffset, y, z + zOffset), s / polygonLength);
        if (s > smallest) BuildTriangleStrip(offset);
        s += step;
        // A step of 2 at height 0.25 rises 0.5 and runs 1.5, and this places the next row, not the
        // one just laid.
        y += step * h;
        z += step * (1.0f - h);
        // Ends the loop when a tiny length makes the step round to 0 and s never grows.
        if (Verts.size() > static_cast<std::size_t>(divisions + 2) * 2) break;
    }
}

void CreateBackgroundMesh::BuildStrip(const engine::Vector3& offset, float vOrigin) {
    Verts.push_back(offset);
    UVs.emplace_back(0.0f, vOrigin);
    Verts.emplace_back(offset.x + polygonWidth, offset.y, offset.z);
    UVs.emplace_back(1.0f, vOrigin);
}

void CreateBackgroundMesh::BuildTriangleStrip(std::uint32_t& o) {
    // Row n holds vertices 2n (left) and 2n + 1 (right). From 0 this gives 0, 2, 3 and 0, 3, 1,
    // then moves on to 2.
    AddTriangle(o, o + 2, o + 3);
    AddTriangle(o, o + 3, o + 1);
    o += 2;
}

void CreateBackgroundMesh::AddTriangle(std::uint32_t index0, std::uint32_t index1, std::uint32_t index2) {
    Tris.push_back(index0);
    Tris.push_back(index1);
    Tris.push_back(index2);
}

std::unique_ptr<engine::Mesh> CreateBackgroundMesh::GetMesh() const {
    auto mesh = std::make_unique<engine::Mesh>("Ground Plane");
    mesh->SetVertices(Verts);
    mesh->SetUv(UVs);
    mesh->SetTriangles(Tris);
    return mesh;
}

} // namespace qv
