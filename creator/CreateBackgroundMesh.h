#pragma once
// The backdrop's mesh: a strip of rows along its length that runs forward and rises by the height
// curve (0 flat floor, 1 vertical wall), so the floor bends up into a wall behind the character.
#include "engine/AnimationCurve.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class Mesh;
}

namespace qv {

class CreateBackgroundMesh {
public:
    static constexpr const char* CURVE_RESOURCE = "CharacterCreator/CreatorBackdropMeshCurve";
    // More rows than this are refused (the count sizes the lists).
    static constexpr int MAX_DIVISIONS = 4096;

    // Takes the height curve from the packed resource; without it the mesh is built flat.
    CreateBackgroundMesh(float polygonWidth, float polygonLength, float xOffset, float zOffset, int divisions);
    CreateBackgroundMesh(float polygonWidth, float polygonLength, float xOffset, float zOffset, int divisions,
                         engine::AnimationCurve heightCurve);

    // A new mesh of the three lists; no normals.
    std::unique_ptr<engine::Mesh> GetMesh() const;

    std::vector<engine::Vector3> Verts;
    std::vector<engine::Vector2> UVs;
    std::vector<std::uint32_t> Tris;
    float polygonWidth = 0.0f;
    float polygonLength = 0.0f;
    engine::AnimationCurve heightCurve;
    // Whether the curve came from the resource (or was given).
    bool HasCurve() const { return hasCurve_; }

private:
    bool BuildMeshCurve();
    void Build(float xOffset, float zOffset, int divisions);
    void BuildStrip(const engine::Vector3& offset, float vOrigin);
    void BuildTriangleStrip(std::uint32_t& triangleOffset);
    void AddTriangle(std::uint32_t index0, std::uint32_t index1, std::uint32_t index2);

    bool hasCurve_ = false;
};

} // namespace qv
