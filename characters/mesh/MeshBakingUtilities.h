#pragma once
// The compact byte encoding of a mesh: positions and texture coordinates quantised to 16 bits within
// stored ranges, directions to 8 bits per component. Baked characters and the mesh resources of
// content files use it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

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

    // The record's bytes; empty (and "No mesh given!" logged) without a mesh.
    static std::vector<std::uint8_t> WriteMesh(const engine::Mesh* mesh, bool saveTangents, bool writeSkinning);
    // A new mesh, or null for invalid data (the reason logged).
    static std::unique_ptr<engine::Mesh> ReadMesh(std::span<const std::uint8_t> bytes, bool readSkinning);
    // The same without logging: null with the reason in `error`. Truncated means a count or length
    // that runs past the bytes; Rejected a record the reader refuses as a whole.
    static std::unique_ptr<engine::Mesh> TryReadMesh(std::span<const std::uint8_t> bytes, bool readSkinning,
                                                     ReadError& error);
};

} // namespace qv
