#pragma once
// A synthetic avatar body: the base body's bone names (scale bones included) with a plausible
// hierarchy, a mesh of rings of the platform's body size with two arms, a handful of face shapes, and the files the
// kit reads (blend shapes, vertex KD tree), written with the kit's own writers. The same bytes
// every time.
#include "engine/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Mesh;
}

namespace qv {

class SyntheticDovinaBody {
public:
    std::vector<std::string> boneNames; // without the rig's unnamed root
    std::vector<int> boneParents;       // -1 for the first
    std::shared_ptr<engine::Mesh> mesh; // with its face shapes as blend shapes
    std::vector<std::uint8_t> blendShapeBytes;
    std::vector<std::uint8_t> kdTreeBytes;
    // A garment band around the waist: the body vertices it hides, the body vertex under each of
    // its vertices and their offsets, as an extra-value payload.
    std::vector<std::uint8_t> extraValuePayload;

    // The trunk's rings (feet to crown) come first, then the two arms.
    static constexpr int kTrunkVertexCount = 24 * 16;
    // Feet to crown. The film scales avatars by a fixed factor, 1.68, to the actors' size: a body
    // of the platform's size stands as tall as the built-in actors' standard figure (crown at 1.78 m) once scaled, and the
    // rig's reference skeleton (hips at 0.53) is a body of that size.
    static constexpr float kHeight = 1.78f / 1.68f;
    static constexpr float kScale = kHeight / 1.6f;  // of the shapes first drawn for a 1.6 m body

    static SyntheticDovinaBody Make();
    // The body mesh without blend shapes.
    static std::shared_ptr<engine::Mesh> MakeMesh();
    // A tree over the points in preorder (children after their parent), split at the median of
    // the widest axis.
    static std::vector<std::uint8_t> BuildKDTree(const std::vector<engine::Vector3>& points);
};

} // namespace qv
