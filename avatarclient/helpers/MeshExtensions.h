#pragma once
// Mesh helpers of the kit: a copy of a mesh with or without its blend shapes, blend-shape weights
// back to 0, and skinning a mesh to bones by distance. Main thread only.
#include <memory>
#include <vector>

namespace engine {
class Mesh;
class SkinnedMeshRenderer;
class Transform;
}

namespace qv {

class MeshExtensions {
public:
    static std::unique_ptr<engine::Mesh> Clone(const engine::Mesh* source, bool includeBlendShapes = false);
    static void ResetBlendShapeWeights(engine::SkinnedMeshRenderer& skmr);
    // No skinned motion vectors, light or reflection probes, shadows cast or received.
    static void DisableLightingProperties(engine::SkinnedMeshRenderer& skmr);
    // Each vertex takes its four nearest bones within radius, weighted 1 - distance / radius
    // (places no bone reaches are bone 0 at 0); four weights above 1 in sum are scaled to 1,
    // otherwise the lightest place goes to bone 0 with what is missing to 1. Any bone count of one
    // or more; std::invalid_argument for none or a renderer without a mesh.
    static void BindBones(engine::SkinnedMeshRenderer& target, const std::vector<engine::Transform*>& bones, float radius);
};

} // namespace qv
