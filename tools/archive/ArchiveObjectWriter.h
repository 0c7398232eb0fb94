#pragma once
// Writes the assets of engine objects into an asset archive (the layouts of engine/ArchiveObjects.h
// and engine/ArchiveMesh.h): meshes, materials, raw and PNG textures; the object's JSON is the
// caller's. GoldenObject is the format's fixture: a small skinned hierarchy with every part of it.
#include "tools/archive/AssetArchiveWriter.h"

#include <string>
#include <vector>

namespace engine {
class Mesh;
class Texture2D;
struct Color;
}

namespace qv::tools {

class ArchiveObjectWriter {
public:
    static void AddMesh(AssetArchiveWriter& writer, const std::string& name, const engine::Mesh& mesh, const std::vector<std::string>& boneNames);
    // textureAsset may be empty: no "_MainTex".
    static void AddMaterial(AssetArchiveWriter& writer, const std::string& name, const std::string& shader, const engine::Color& color,
                            const std::string& textureAsset);
    static void AddRawTexture(AssetArchiveWriter& writer, const std::string& name, const engine::Texture2D& texture);
    static void AddPngTexture(AssetArchiveWriter& writer, const std::string& name, engine::Texture2D& texture);

    // The fixture archive (object "assets/golden.prefab": a root, two bones, a skinned part with a
    // blend shape, a coloured textured material and a data sprite). The same bytes every time.
    static std::vector<std::uint8_t> GoldenObject();
};

} // namespace qv::tools
