/*
 * Turns a range of the body's rings into an open tube and packs it as an archive. Make copies the
 * rings' vertices, widened, together with their body indices. Bundle adds normals from the body,
 * its own texture coordinates and triangles that join neighbouring rings, then writes the assets
 * and a prefab that refers to them by name. Both rely on the body's vertices starting with rings
 * of kSegments, laid out one ring after another.
 */
#include "tools/dovina_body/SyntheticDovinaRingGarment.h"

#include "avatar/files/DovinaExtraValue.h"
#include "engine/Json.h"
#include "engine/Mesh.h"
#include "engine/Texture.h"
#include "tools/archive/ArchiveObjectWriter.h"
#include "tools/archive/AssetArchiveWriter.h"
#include "tools/dovina_body/SyntheticDovinaBaseModel.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"

namespace qv {
namespace {

// Must equal the body's own segment count, since it turns ring and segment into a body vertex
// index; another value would pick vertices from the wrong rings.
constexpr int kSegments = 16;  // the body's

} // namespace

// Both end rings are included. Ring 11, segment 3 is body vertex 11 * 16 + 3 = 179; an index
// beyond the body's vertices makes at() throw.
SyntheticDovinaRingGarment::Garment SyntheticDovinaRingGarment::Make(const Rings& rings) {
    const auto body = SyntheticDovinaBody::MakeMesh();
    const auto& vertices = body->Vertices();
    Garment garment;
    for (int r = rings.first; r <= rings.last; ++r) {
        for (int s = 0; s < kSegments; ++s) {
            const auto index = static_cast<std::size_t>(r * kSegments + s);
            const engine::Vector3 v = vertices.at(index);
            // The factor applies to x and z, so the garment widens round the y axis and keeps its
            // height: with 1.1, a point at radius 0.10 moves to 0.11.
            garment.vertices.push_back({v.x * rings.loose, v.y, v.z * rings.loose});
            garment.bodyVertices.push_back(static_cast<std::int32_t>(index));
        }
    }
    return garment;
}

std::vector<std::uint8_t> SyntheticDovinaRingGarment::Bundle(const Rings& rings, const std::string& id, const engine::Color& colour) {
    const Garment garment = Make(rings);
    const auto bodyMesh = SyntheticDovinaBody::MakeMesh();
    engine::Mesh mesh(id);
    std::vector<engine::Vector3> normals;
    std::vector<engine::Vector2> uv;
    const int ringCount = rings.last - rings.first + 1;
    for (std::size_t i = 0; i < garment.vertices.size(); ++i) {
        normals.push_back(bodyMesh->Normals().at(static_cast<std::size_t>(garment.bodyVertices[i])));
        // Position i splits back into segment (i % 16) and ring (i / 16) because Make adds ring by
        // ring. For 8 rings, i = 35 is segment 3 of ring 2, giving u = 3/16 and v = 2/7.
        uv.push_back({static_cast<float>(i % kSegments) / kSegments, static_cast<float>(i / kSegments) / static_cast<float>(ringCount - 1)});
    }
    std::vector<std::uint32_t> triangles;
    for (int r = 0; r + 1 < ringCount; ++r) {
        for (int s = 0; s < kSegments; ++s) {
            // The modulo closes the tube: in ring 0, segment 15 has a = 15 and b = 0, giving the
            // triangles 15, 31, 0 and 0, 31, 16. These indices count within the garment, not the
            // body. No caps are made, so both ends stay open.
            const auto a = static_cast<std::uint32_t>(r * kSegments + s), b = static_cast<std::uint32_t>(r * kSegments + (s + 1) % kSegments);
            triangles.insert(triangles.end(), {a, a + kSegments, b, b, a + kSegments, b + kSegments});
        }
    }
    mesh.SetVertices(garment.vertices);
    mesh.SetNormals(std::move(normals));
    mesh.SetUv(std::move(uv));
    mesh.SetTriangles(std::move(triangles));

    DovinaExtraValue::SerializedValue extra;
    extra.SecondIntValues = garment.bodyVertices;
    extra.StringValue = rings.part;
    const auto sprite = DovinaExtraValue::EncodeToSprite(DovinaExtraValue::Serialize(extra));

    engine::Texture2D white(4, 4, engine::TextureFormat::RGBA32, false);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) white.SetPixel(x, y, engine::Color(1, 1, 1, 1));
    }

    const std::string base = "assets/" + id;
    tools::AssetArchiveWriter writer;
    // No bone names, bindposes or weights go with this mesh; the extra values are what ties its
    // vertices to the body, in the same order.
    tools::ArchiveObjectWriter::AddMesh(writer, base + ".mesh", mesh, {});
    tools::ArchiveObjectWriter::AddPngTexture(writer, base + ".png", white);
    tools::ArchiveObjectWriter::AddMaterial(writer, base + ".mat", SyntheticDovinaBaseModel::kBodyShader, colour, base + ".png");
    tools::ArchiveObjectWriter::AddRawTexture(writer, base + "_extra.tex", *sprite);
    const engine::Json object = {
        {"name", id},
        {"children",
         {{{"name", rings.part},
           {"components",
            {{{"type", "SkinnedMeshRenderer"}, {"mesh", base + ".mesh"}, {"materials", {base + ".mat"}}},
             {{"type", "DovinaSpriteComponent"}, {"spriteName", DovinaExtraValue::kSpriteName}, {"texture", base + "_extra.tex"}}}}}}},
    };
    writer.AddText(base + ".prefab", "object", object.dump());
    writer.SetPrimaryAsset(base + ".prefab");
    return writer.Build();
}

} // namespace qv
