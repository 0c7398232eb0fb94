#pragma once
// Builds one mesh out of simple solids (ellipsoids and lathed tubes), each vertex with its colour,
// texture coordinate and bone weights, so a character or a prop is one draw with one material.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Mesh.h"
#include "engine/Quaternion.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

namespace qv::tools {

class PartMesh {
public:
    // Bone weights of a vertex from its position (mesh space); nullptr leaves every vertex on bone 0.
    using Weigher = std::function<engine::BoneWeight(const engine::Vector3& position)>;
    // Colour of a vertex from its position and its normal.
    using Painter = std::function<engine::Color(const engine::Vector3& position, const engine::Vector3& normal)>;

    struct Look {
        Painter paint;
        engine::Vector2 uvOrigin{0.0f, 0.0f};  // the part's texture square
        engine::Vector2 uvSize{1.0f, 1.0f};
    };

    // An ellipsoid whose poles lie on `axis` (rotated by `rotation` from +y); rings x sectors cells.
    // `keep` drops cells whose centre it refuses (for caps and shells).
    void AddEllipsoid(const engine::Vector3& centre, const engine::Vector3& radii, const engine::Quaternion& rotation,
                      int rings, int sectors, const Look& look, const Weigher& weigh,
                      const std::function<bool(const engine::Vector3&)>& keep = nullptr);
    // A closed tube from a to b whose radius runs from ra to rb, rounded at both ends (half balls
    // centred on a and b); its cross
    // section is squeezed to `depth` times the radius along `depthAxis`. Not rounded: flat ends.
    void AddTube(const engine::Vector3& a, const engine::Vector3& b, float ra, float rb, float depth,
                 const engine::Vector3& depthAxis, int rings, int sectors, const Look& look, const Weigher& weigh,
                 bool rounded = true);
    // A box centred at `centre`, turned by `rotation`.
    void AddBox(const engine::Vector3& centre, const engine::Vector3& size, const engine::Quaternion& rotation,
                const Look& look, const Weigher& weigh);

    std::size_t VertexCount() const { return positions_.size(); }
    const std::vector<engine::Vector3>& Positions() const { return positions_; }

    // Positions offsets for a blend shape: delta(position) for every vertex made so far.
    std::vector<engine::Vector3> Deltas(const std::function<engine::Vector3(const engine::Vector3&)>& delta) const;

    // The mesh; with bind poses, a skinned one.
    engine::Mesh Build(const std::string& name, const std::vector<engine::Matrix4x4>& bindposes = {}) const;

    // Weighs every vertex on one bone.
    static Weigher OnBone(int bone);
    // Blends two bones along the segment a..b: a's bone below `from`, b's above `to`.
    static Weigher Between(int boneA, int boneB, const engine::Vector3& a, const engine::Vector3& b, float from,
                           float to);
    static Painter Plain(const engine::Color& color);
    // An eyeball looking along +z: white, the iris colour around the front pole, a dark pupil.
    static Painter EyeBall(const engine::Color& iris);

private:
    struct Ring {
        float offset, radius, slope;  // slope: d radius / d offset, for the normal
    };
    void AddProfile(const engine::Vector3& a, const engine::Vector3& axis, const engine::Vector3& wide,
                    const engine::Vector3& squeeze, float depth, float length, const std::vector<Ring>& profile, int sectors,
                    const Look& look, const Weigher& weigh, bool flat);
    void AddVertex(const engine::Vector3& p, const engine::Vector3& n, const engine::Vector2& uv, const Look& look,
                   const Weigher& weigh);
    void AddQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);

    std::vector<engine::Vector3> positions_;
    std::vector<engine::Vector3> normals_;
    std::vector<engine::Vector2> uvs_;
    std::vector<engine::Color> colors_;
    std::vector<engine::BoneWeight> weights_;
    std::vector<std::uint32_t> indices_;
};

} // namespace qv::tools
