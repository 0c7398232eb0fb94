#pragma once
// The base body's face shapes in the kit's sparse binary form (little-endian; per shape its mesh
// name, the indexes of the vertices that move and their delta positions, normals and tangents),
// and their attachment to a mesh as one blend-shape frame each. Every length read is bounded by
// the bytes left; every index by the mesh's vertex count. Main thread only.
#include "avatarclient/metadata/DovinaBlendShapes.h"
#include "engine/Vector3.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class Mesh;
}

namespace qv {

class DovinaBlendShape {
public:
    // Data that is no blend-shape list, or does not fit the mesh it is attached to.
    class FormatError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    struct UnusedNormal {
        std::string name;
        float weight = 1.0f;
        bool operator==(const UnusedNormal& other) const { return name == other.name; }
    };
    struct UnusedNormalHash {
        std::size_t operator()(const UnusedNormal& n) const { return std::hash<std::string>()(n.name); }
    };

    class Item {
    public:
        struct Names {
            std::string Name;           // "dovina.jawOpen"
            std::string BlendShapeName; // jawopen
            DovinaBlendShapes BlendShapeNameFlag = DovinaBlendShapes::Unknown;
            bool IsFacialExpression = false;
            explicit Names(std::string meshName);
        };

        Item(std::string meshName, std::vector<std::int32_t> indexes, std::vector<engine::Vector3> deltaVertices,
             std::vector<engine::Vector3> deltaNormals, std::vector<engine::Vector3> deltaTangents);

        Names names;
        std::vector<std::int32_t> Indexes;
        std::vector<engine::Vector3> DeltaVertices, DeltaNormals, DeltaTangents;

        void WriteTo(std::vector<std::uint8_t>& stream) const;
        // Reads one item at offset; FormatError when it runs past the end or does not hold together.
        static Item ReadFrom(std::span<const std::uint8_t> bytes, std::size_t& offset);
        // Adds the item to the mesh as one frame of weight 100; FormatError (mesh unchanged) when an
        // index lies outside the mesh.
        void AttachBlendShape(engine::Mesh& mesh) const;
    };

    static std::vector<std::uint8_t> BlendShapeToBytes(const engine::Mesh& mesh,
                                                       const std::unordered_map<std::string, UnusedNormal>& unusedNormals = {});
    static std::vector<Item> BytesToBlendShapeItems(std::span<const std::uint8_t> bytes);
};

} // namespace qv
