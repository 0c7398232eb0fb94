#pragma once
// A synthetic avatar body: the base body's bone names (scale bones included) with a plausible
// hierarchy, a mesh of rings of the platform's body size with two arms and a head with a face (a
// mouth that opens, eyes with lashes), the face shapes the film's lip sync and expressions drive,
// and the files the kit reads (blend shapes, vertex KD tree), written with the kit's own writers.
// The same bytes every time.
#include "engine/Vector2.h"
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

    // The trunk's rings (feet to crown) come first, then the two arms, the head (a grid around it
    // with the mouth's row twice: the lower lip's copy goes with the chin), the inside of the
    // mouth, the eyes and their lashes. Sub-meshes: the skin, the eyes, the lashes (the base
    // model's materials "body", "eye" and "eyelash").
    static constexpr int kTrunkVertexCount = 24 * 16;
    static constexpr int kArmVertexCount = 2 * 8 * 8;
    enum class Part : std::uint8_t { Trunk, Arm, Head, LowerLip, Mouth, Eye, Lash };
    // Per vertex of MakeMesh.
    static std::vector<Part> VertexParts();

    // Feet to crown. The film scales avatars by a fixed factor, 1.68, to the actors' size: a body
    // of the platform's size stands as tall as the built-in actors' standard figure (crown at 1.78 m) once scaled, and the
    // rig's reference skeleton (hips at 0.53) is a body of that size.
    static constexpr float kHeight = 1.78f / 1.68f;
    static constexpr float kScale = kHeight / 1.6f;  // of the shapes first drawn for a 1.6 m body

    // Places on the face: theta around the head (0 in front, the character's left negative), s the
    // height on it (-1 under the chin, 1 at the crown).
    static constexpr float kEyeTheta = 0.36f, kEyeS = 0.04f;
    static constexpr float kBrowS = 0.25f;
    static constexpr float kMouthTheta = 0.56f;  // its corners
    static constexpr float kCheekTheta = 0.62f, kCheekS = -0.2f;
    static float MouthS();
    // Where a place on the head lies in the body's texture.
    static engine::Vector2 HeadUv(float theta, float s);
    // The other way: theta and s of a point of the head's part of the texture.
    static engine::Vector2 HeadPlace(const engine::Vector2& uv);
    // The texture's block for the inside of the mouth (teeth along its top), about as wide as
    // tall, so it keeps its colour when the texture is drawn small.
    static constexpr float kMouthUvX0 = 0.02f, kMouthUvX1 = 0.1f, kMouthUvY0 = 0.46f, kMouthUvY1 = 0.497f;

    static SyntheticDovinaBody Make();
    // The body mesh without blend shapes, with its texture coordinates and three sub-meshes.
    static std::shared_ptr<engine::Mesh> MakeMesh();
    // A tree over the points in preorder (children after their parent), split at the median of
    // the widest axis.
    static std::vector<std::uint8_t> BuildKDTree(const std::vector<engine::Vector3>& points);
};

} // namespace qv
