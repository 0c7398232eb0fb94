#pragma once
// The "mesh" assets of an asset archive: a skinned mesh in our own little-endian layout.
//   "QVMesh\0\0"  u16 version (1)  u16 channels (1 normals, 2 uvs, 4 bone weights)
//   u32 vertex count V  u32 sub-mesh count S  u32 bone count B  u32 blend-shape count K
//   positions V x 3 f32; normals V x 3 f32; uvs V x 2 f32 (when their channel is set)
//   per sub-mesh: u32 index count (a multiple of 3), the indexes as u32 (each below V)
//   per bone: u16 name length, name, bind pose 16 f32 (column-major)
//   bone weights (when set): per vertex 4 x (u16 bone index below B, f32 weight)
//   per blend shape: u16 name length, name, u32 frame count, per frame f32 weight,
//                    V x 3 f32 vertex offsets, V x 3 f32 normal offsets
// The bytes come from outside: every count is checked against the bytes left before it sizes
// anything, and a damaged mesh is refused with an AssetArchiveError naming what is wrong.
#include "engine/Mesh.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class ArchiveMesh {
public:
    static constexpr char kMagic[8] = {'Q', 'V', 'M', 'e', 's', 'h', '\0', '\0'};
    static constexpr std::uint16_t kVersion = 1;
    static constexpr std::uint16_t kNormals = 1, kUvs = 2, kBoneWeights = 4;
    static constexpr std::uint32_t kMaxVertices = 1u << 20;
    static constexpr std::uint32_t kMaxSubMeshes = 64;
    static constexpr std::uint32_t kMaxBones = 1024;
    static constexpr std::uint32_t kMaxBlendShapes = 1024;
    static constexpr std::uint32_t kMaxFrames = 16;
    static constexpr std::size_t kMaxNameLength = 1024;

    std::shared_ptr<Mesh> mesh;
    // One per bind pose: the bones the mesh's weights name, found by name in the object it lies in.
    std::vector<std::string> boneNames;

    // Throws AssetArchiveError; the name is the asset's, for the message.
    static ArchiveMesh Read(std::span<const std::uint8_t> bytes, const std::string& name);
    // The layout above; throws std::invalid_argument for a mesh it cannot hold (bone names not
    // matching the bind poses, too many of anything, a too long name).
    static std::vector<std::uint8_t> Write(const Mesh& mesh, const std::vector<std::string>& boneNames);
};

} // namespace engine
