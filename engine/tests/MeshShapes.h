#pragma once
// Small meshes shared by the rendering tests and benchmarks.
#include "engine/Mesh.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine::testshapes {

// An axis-aligned box with outward, clockwise faces, a normal and a 0..1 UV square per face.
inline std::unique_ptr<Mesh> MakeBox(Vector3 size) {
    auto mesh = std::make_unique<Mesh>("Box");
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<std::uint32_t> tri;
    const Vector3 h = size * 0.5f;
    const Vector3 faces[6][2] = {{{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},
                                 {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}}};
    for (const auto& f : faces) {
        Vector3 normal = f[0], up = f[1];
        Vector3 right = Vector3::Cross(up, normal * -1.0f);
        Vector3 c = Vector3::Scale(normal, h), r = Vector3::Scale(right, h), u = Vector3::Scale(up, h);
        auto base = static_cast<std::uint32_t>(v.size());
        v.insert(v.end(), {c - r - u, c - r + u, c + r + u, c + r - u});
        n.insert(n.end(), 4, normal);
        uv.insert(uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        tri.insert(tri.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    mesh->SetVertices(v);
    mesh->SetNormals(n);
    mesh->SetUv(uv);
    mesh->SetTriangles(tri, 0);
    mesh->RecalculateBounds();
    return mesh;
}

inline std::unique_ptr<Mesh> MakeBox(float side) { return MakeBox(Vector3(side, side, side)); }

// A flat quad in the z = z0 plane facing -z (towards a camera looking along +z).
inline std::unique_ptr<Mesh> MakeQuad(float x0, float y0, float x1, float y1, float z0 = 0.0f) {
    auto mesh = std::make_unique<Mesh>("Quad");
    mesh->SetVertices({{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}});
    mesh->SetNormals(std::vector<Vector3>(4, Vector3(0, 0, -1)));
    mesh->SetUv({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3}, 0);
    mesh->RecalculateBounds();
    return mesh;
}

// A vertical strip facing -z, rows at y = 0, 0.5, ... 2, bound to two bones: rows up to 0.5
// follow bone 0, the row at 1 both halves, rows from 1.5 bone 1 (which sits at y = 1).
inline std::unique_ptr<Mesh> MakeTwoBoneStrip(float halfWidth) {
    auto mesh = std::make_unique<Mesh>("Strip");
    std::vector<Vector3> v;
    std::vector<BoneWeight> w;
    std::vector<std::uint32_t> tri;
    for (int row = 0; row <= 4; ++row) {
        float y = static_cast<float>(row) * 0.5f;
        v.push_back({-halfWidth, y, 0});
        v.push_back({halfWidth, y, 0});
        BoneWeight bw;
        if (row < 2) {
            bw.weight0 = 1.0f;
        } else if (row == 2) {
            bw.weight0 = 0.5f, bw.weight1 = 0.5f, bw.boneIndex1 = 1;
        } else {
            bw.weight0 = 1.0f, bw.boneIndex0 = 1;
        }
        w.push_back(bw);
        w.push_back(bw);
        if (row > 0) {
            auto b = static_cast<std::uint32_t>(row * 2);
            tri.insert(tri.end(), {b - 2, b, b + 1, b - 2, b + 1, b - 1});
        }
    }
    mesh->SetVertices(v);
    mesh->SetNormals(std::vector<Vector3>(v.size(), Vector3(0, 0, -1)));
    std::vector<Vector2> uv;
    for (const Vector3& p : v) uv.push_back({p.x > 0 ? 1.0f : 0.0f, p.y / 2.0f});
    mesh->SetUv(uv);
    mesh->SetTriangles(tri, 0);
    mesh->SetBoneWeights(w);
    mesh->RecalculateBounds();
    return mesh;
}

// A strip of 40 rows over two bones, like a limb.
inline std::unique_ptr<Mesh> MakeLimb() {
    auto mesh = std::make_unique<Mesh>("Limb");
    std::vector<Vector3> v;
    std::vector<BoneWeight> w;
    std::vector<std::uint32_t> tri;
    const int rows = 40;
    for (int i = 0; i <= rows; ++i) {
        float y = 2.0f * static_cast<float>(i) / rows, t = std::clamp((y - 0.8f) / 0.4f, 0.0f, 1.0f);
        for (float x : {-0.15f, 0.15f}) {
            v.push_back({x, y, 0});
            BoneWeight bw;
            bw.weight0 = 1 - t, bw.weight1 = t, bw.boneIndex1 = 1;
            w.push_back(bw);
        }
        if (i > 0) {
            auto b = static_cast<std::uint32_t>(i * 2);
            tri.insert(tri.end(), {b - 2, b, b + 1, b - 2, b + 1, b - 1});
        }
    }
    mesh->SetVertices(v);
    mesh->SetNormals(std::vector<Vector3>(v.size(), Vector3(0, 0, -1)));
    mesh->SetTriangles(tri, 0);
    mesh->SetBoneWeights(w);
    mesh->RecalculateBounds();
    return mesh;
}

} // namespace engine::testshapes
