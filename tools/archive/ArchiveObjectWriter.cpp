/*
 * Turns engine objects into asset bytes or JSON text and hands them to the caller's
 * AssetArchiveWriter under a type string. GoldenObject runs all of these helpers on literal data,
 * adds the object's JSON itself and returns the built archive. Assets refer to each other by plain
 * name, so a name used in JSON has to be spelled exactly as it was added.
 */
#include "tools/archive/ArchiveObjectWriter.h"

#include "engine/ArchiveMesh.h"
#include "engine/ArchiveObjects.h"
#include "engine/Color.h"
#include "engine/Json.h"
#include "engine/Mesh.h"
#include "engine/Texture.h"

namespace qv::tools {

void ArchiveObjectWriter::AddMesh(AssetArchiveWriter& writer, const std::string& name, const engine::Mesh& mesh, const std::vector<std::string>& boneNames) {
    writer.AddAsset(name, "mesh", engine::ArchiveMesh::Write(mesh, boneNames));
}

void ArchiveObjectWriter::AddMaterial(AssetArchiveWriter& writer, const std::string& name, const std::string& shader, const engine::Color& color,
                                      const std::string& textureAsset) {
    engine::Json json = {{"name", name}, {"shader", shader}, {"colors", {{"_Color", {color.r, color.g, color.b, color.a}}}}};
    // The key is left out altogether, so a reader sees no texture instead of one with an empty
    // name.
    if (!textureAsset.empty()) json["textures"] = {{"_MainTex", textureAsset}};
    writer.AddText(name, "material", json.dump());
}

void ArchiveObjectWriter::AddRawTexture(AssetArchiveWriter& writer, const std::string& name, const engine::Texture2D& texture) {
    writer.AddAsset(name, "texture", engine::ArchiveObjects::WriteRawTexture(texture));
}

void ArchiveObjectWriter::AddPngTexture(AssetArchiveWriter& writer, const std::string& name, engine::Texture2D& texture) {
    writer.AddAsset(name, "png", texture.EncodeToPNG());
}

std::vector<std::uint8_t> ArchiveObjectWriter::GoldenObject() {
    AssetArchiveWriter writer;
    engine::Mesh mesh("golden");
    mesh.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    mesh.SetNormals({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    mesh.SetUv({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    // Both triangles share the edge between vertices 1 and 2 and have the same winding, so the
    // square faces one way.
    mesh.SetTriangles({0, 2, 1, 2, 3, 1});
    engine::Matrix4x4 lower = engine::Matrix4x4::Identity(), upper = engine::Matrix4x4::Identity();
    // Row 1, column 3 is the y translation: a vertex at y = 1 lands at y = 0 in the space of the
    // upper bone.
    upper.m(1, 3) = -1.0f;
    mesh.SetBindposes({lower, upper});
    // Each vertex's weights add up to 1: the two bottom vertices put 1.0 on their first bone, the
    // two top ones 0.75 on bone 1 and 0.25 on their second index, which keeps its initial value.
    // Indices count in the order of the bind poses and of the bone names given to AddMesh.
    std::vector<engine::BoneWeight> weights(4);
    weights[0].weight0 = weights[1].weight0 = 1.0f;
    weights[2].boneIndex0 = weights[3].boneIndex0 = 1;
    weights[2].weight0 = weights[3].weight0 = 0.75f;
    weights[2].weight1 = weights[3].weight1 = 0.25f;
    mesh.SetBoneWeights(weights);
    // Both lists need one entry per vertex, so the bottom two get zeros and only the top edge
    // moves, by 0.5 in y.
    mesh.AddBlendShapeFrame("open", 100.0f, {{0, 0, 0}, {0, 0, 0}, {0, 0.5f, 0}, {0, 0.5f, 0}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}});
    AddMesh(writer, "assets/golden.mesh", mesh, {"lower", "upper"});

    engine::Texture2D picture(2, 2, engine::TextureFormat::RGBA32, false);
    // All four pixels differ, so a swapped row or column changes the encoded picture.
    picture.SetPixel(0, 0, engine::Color(1, 0, 0, 1));
    picture.SetPixel(1, 0, engine::Color(0, 1, 0, 1));
    picture.SetPixel(0, 1, engine::Color(0, 0, 1, 1));
    picture.SetPixel(1, 1, engine::Color(1, 1, 1, 1));
    AddPngTexture(writer, "assets/golden.png", picture);
    AddMaterial(writer, "assets/golden.mat", "Quorvane/QuorvaneMobile-Character-CG", engine::Color(0.75f, 0.25f, 0.5f, 1.0f), "assets/golden.png");
    engine::Texture2D data(2, 1, engine::TextureFormat::ARGB32, false);
    // Two pixels of four bytes each take exactly these eight bytes.
    data.LoadRawTextureData(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
    AddRawTexture(writer, "assets/golden_data.tex", data);

    // The node names "lower" and "upper" match the bone names passed to AddMesh, and the mesh,
    // material and texture entries repeat the names added above. Renaming one means renaming both.
    const engine::Json object = {
        {"name", "golden"},
        {"children",
         {{{"name", "lower"}, {"position", {0, 0.5, 0}}, {"children", {{{"name", "upper"}, {"position", {0, 1, 0}}, {"rotation", {0, 0, 0, 1}}}}}},
          {{"name", "part"},
           {"scale", {1, 2, 1}},
           {"active", true},
           {"components",
            {{{"type", "SkinnedMeshRenderer"}, {"mesh", "assets/golden.mesh"}, {"materials", {"assets/golden.mat"}}, {"rootBone", "lower"}},
             {{"type", "DovinaSpriteComponent"}, {"spriteName", "DovinaExtraValue"}, {"texture", "assets/golden_data.tex"}}}}}}},
    };
    writer.AddText("assets/golden.prefab", "object", object.dump());
    writer.SetPrimaryAsset("assets/golden.prefab");
    return writer.Build();
}

} // namespace qv::tools
