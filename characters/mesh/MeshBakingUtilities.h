#pragma once
// The compact byte encoding of a mesh: positions and texture coordinates quantised to 16 bits within
// stored ranges, directions to 8 bits per component. Baked characters and the mesh resources of
// content files use it.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/Matrix4x4.h"
#include "engine/Mesh.h"

namespace qv {

class MeshBakingUtilities {
public:
    // Counts above this are refused by the reader.
    static constexpr int MAX_COUNT = 64000;

    struct ReadError {
        enum class Kind { None, Rejected, Truncated };
        Kind kind = Kind::None;
        std::string message;
    };

    // The record's bytes; empty (and "No mesh given!" logged) without a mesh, and empty (logged) for
    // a mesh with more vertices or triangles than the reader takes.
    static std::vector<std::uint8_t> WriteMesh(const engine::Mesh* mesh, bool saveTangents, bool writeSkinning);
    // A new mesh, or null for invalid data (the reason logged).
    static std::unique_ptr<engine::Mesh> ReadMesh(std::span<const std::uint8_t> bytes, bool readSkinning);
    // The same without logging: null with the reason in `error`. Truncated means a count or length
    // that runs past the bytes; Rejected a record the reader refuses as a whole.
    static std::unique_ptr<engine::Mesh> TryReadMesh(std::span<const std::uint8_t> bytes, bool readSkinning,
                                                     ReadError& error);

    // One input of a combine: a mesh placed by a matrix.
    struct MeshInstance {
        const engine::Mesh* mesh = nullptr;
        engine::Matrix4x4 transform = engine::Matrix4x4::Identity();
    };

    // One mesh "Combined Character" of the instances with a mesh, in order, each placed by its
    // matrix: positions as points, normals and tangents as directions (normalised, a tangent's w
    // kept), blend-shape deltas as directions; triangles in one list. Texture coordinates, colours
    // and bone weights are carried over as they are (a channel some instances lack is filled with
    // zeros, white or no weight); bind poses stay empty: the bone indices belong to each
    // instance's own bones, which the caller renumbers (RecalculateBoneIndexes).
    static std::unique_ptr<engine::Mesh> Combine(std::span<const MeshInstance> instances);
    // A new mesh with every channel, sub-mesh, bind pose, bone weight and blend shape of the
    // given one; null for none.
    static std::unique_ptr<engine::Mesh> Duplicate(const engine::Mesh* mesh);
    // A creator part's vertex alpha names the gradient row its program reads (CreatorPartShader);
    // a baked mesh draws from the atlas, where that colour now is: its colours become opaque.
    static void MakeColoursOpaque(engine::Mesh& mesh);
    // The weight with each bone index i replaced by map[names[i]]. An index past the names, or
    // a name the map lacks, throws std::out_of_range.
    static engine::BoneWeight RecalculateBoneIndexes(engine::BoneWeight weight, const std::map<std::string, int>& map,
                                                     std::span<const std::string> names);

    // Parts of Combine: the source's entries written into the destination from the offset on.
    static void CopyVerts(std::span<const engine::Vector3> source, std::span<engine::Vector3> destination,
                          std::size_t offset, const engine::Matrix4x4& transform);
    static void CopyNormal(std::span<const engine::Vector3> source, std::span<engine::Vector3> destination,
                           std::size_t offset, const engine::Matrix4x4& transform);
    static void CopyTangents(std::span<const engine::Vector4> source, std::span<engine::Vector4> destination,
                             std::size_t offset, const engine::Matrix4x4& transform);
    static void CopyUV(std::span<const engine::Vector2> source, std::span<engine::Vector2> destination,
                       std::size_t offset);
};

} // namespace qv
