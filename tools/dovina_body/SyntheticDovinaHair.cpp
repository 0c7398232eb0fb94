/*
 * Cuts hair out of the synthetic body's own mesh and packs it as an archive. Make measures the
 * head, keeps the skin triangles whose three corners pass a height and angle test, and pushes them
 * outwards, recording the body vertex behind each new one. Bundle takes that garment, looks up
 * normals and texture coordinates through the recorded indices, binds everything to one bone and
 * writes the mesh, texture, material, extra values and prefab. Both build the body mesh for
 * themselves, so the indices hold only while SyntheticDovinaBody::MakeMesh gives the same vertex
 * order at every call.
 */
#include "tools/dovina_body/SyntheticDovinaHair.h"

#include "avatar/files/DovinaExtraValue.h"
#include "engine/Json.h"
#include "engine/Matrix4x4.h"
#include "engine/Mesh.h"
#include "engine/Texture.h"
#include "tools/archive/ArchiveObjectWriter.h"
#include "tools/archive/AssetArchiveWriter.h"
#include "tools/dovina_body/SyntheticDovinaBaseModel.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace qv {

SyntheticDovinaHair::Garment SyntheticDovinaHair::Make(bool longHair) {
    using Part = SyntheticDovinaBody::Part;
    const auto body = SyntheticDovinaBody::MakeMesh();
    const auto parts = SyntheticDovinaBody::VertexParts();
    const auto& vertices = body->Vertices();
    // The search for the top starts at lowest(), not min(), which for float is the smallest
    // positive number and would hide a head lying at negative heights.
    float top = std::numeric_limits<float>::lowest(), bottom = std::numeric_limits<float>::max();
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        if (parts[v] != Part::Head) continue;
        top = std::max(top, vertices[v].y);
        bottom = std::min(bottom, vertices[v].y);
    }
    const engine::Vector3 centre{0.0f, 0.5f * (top + bottom), 0.008f};
    // Over the forehead above the brows; round the sides and back down to the nape or the ears.
    const float low = longHair ? -0.6f : 0.0f;
    // Decides by vertex, from its height and its direction round the head; vertices of other body
    // parts never count, so the hair ends where the head does.
    auto covered = [&](std::size_t v) {
        if (parts[v] != Part::Head) return false;
        // Height rescaled so that the head's bottom is -1 and its top 1. The limit 0.5 thus leaves
        // the upper quarter, 0 the upper half, and -0.6 all but the lowest fifth.
        const float s = 2.0f * (vertices[v].y - bottom) / (top - bottom) - 1.0f;
        // The angle is 0 towards +z and grows to pi either way round to -z, so an absolute value
        // above 1.0 (about 57 degrees) leaves the front open.
        const float angle = std::atan2(vertices[v].x, vertices[v].z - centre.z);
        return s > 0.5f || (std::abs(angle) > 1.0f && s > low);
    };
    Garment garment;
    std::map<std::uint32_t, std::uint32_t> index;
    const float loose = longHair ? 1.08f : 1.05f;
    // Gives a body vertex its hair index, adding it at first use so that neighbouring triangles
    // share corners. If the first triangle is 40, 41, 56 they become 0, 1, 2, and a later 41 gives
    // 1 again. Both vectors grow together, which keeps them parallel.
    auto take = [&](std::uint32_t v) {
        auto [it, added] = index.emplace(v, static_cast<std::uint32_t>(garment.vertices.size()));
        if (added) {
            garment.vertices.push_back(centre + (vertices[v] - centre) * loose);
            garment.bodyVertices.push_back(static_cast<std::int32_t>(v));
        }
        return it->second;
    };
    const auto& skin = body->GetTriangles(0);
    for (std::size_t t = 0; t + 2 < skin.size(); t += 3) {
        const std::uint32_t a = skin[t], b = skin[t + 1], c = skin[t + 2];
        // One uncovered corner drops the whole triangle, so the hair's edge follows the body's
        // mesh lines and no triangle is cut.
        if (!covered(a) || !covered(b) || !covered(c)) continue;
        garment.triangles.insert(garment.triangles.end(), {take(a), take(b), take(c)});
    }
    return garment;
}

std::vector<std::uint8_t> SyntheticDovinaHair::Bundle(const std::string& id, bool longHair, const engine::Color& colour) {
    const Garment garment = Make(longHair);
    const auto bodyMesh = SyntheticDovinaBody::MakeMesh();
    engine::Mesh mesh(id);
    std::vector<engine::Vector3> normals;
    std::vector<engine::Vector2> uv;
    for (std::size_t i = 0; i < garment.vertices.size(); ++i) {
        // Scaling evenly about a centre changes no directions that matter here, so the skin's
        // normals serve the hair too; at() throws if an index does not fit this second mesh.
        normals.push_back(bodyMesh->Normals().at(static_cast<std::size_t>(garment.bodyVertices[i])));
        uv.push_back(bodyMesh->Uv().at(static_cast<std::size_t>(garment.bodyVertices[i])));
    }
    mesh.SetVertices(garment.vertices);
    mesh.SetNormals(std::move(normals));
    mesh.SetUv(std::move(uv));
    mesh.SetTriangles(garment.triangles);
    // Worn on the head, hair brings its bone: all of it on "head", bound where the base model's is.
    const engine::Json model = engine::Json::parse(SyntheticDovinaBaseModel::Files().at("dovina/DovinaBaseModel.json"));
    const auto& bones = model["bones"];
    // The bone's position in the list is also its row in the bindposes, hence the search by name.
    std::size_t head = 0;
    while (head < bones.size() && bones[head]["name"] != "head") ++head;
    engine::Matrix4x4 bindpose;
    const auto& row = model["body"]["bindposes"].at(head);
    for (std::size_t i = 0; i < 16; ++i) bindpose.m[i] = row.at(i).get<float>();
    mesh.SetBindposes({bindpose});
    // Full weight on bone 0, which is "head" because the mesh has one bindpose and AddMesh below
    // is given that single bone name. Adding a bone means changing all three.
    mesh.SetBoneWeights(std::vector<engine::BoneWeight>(garment.vertices.size(), engine::BoneWeight{1.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0}));

    DovinaExtraValue::SerializedValue extra;
    // Entry i belongs to mesh vertex i, so the vertices must not be reordered after Make.
    extra.SecondIntValues = garment.bodyVertices;
    extra.StringValue = "hair";
    const auto sprite = DovinaExtraValue::EncodeToSprite(DovinaExtraValue::Serialize(extra));

    engine::Texture2D white(4, 4, engine::TextureFormat::RGBA32, false);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) white.SetPixel(x, y, engine::Color(1, 1, 1, 1));
    }

    const std::string base = "assets/" + id;
    tools::AssetArchiveWriter writer;
    tools::ArchiveObjectWriter::AddMesh(writer, base + ".mesh", mesh, {"head"});
    tools::ArchiveObjectWriter::AddPngTexture(writer, base + ".png", white);
    tools::ArchiveObjectWriter::AddMaterial(writer, base + ".mat", SyntheticDovinaBaseModel::kBodyShader, colour, base + ".png");
    tools::ArchiveObjectWriter::AddRawTexture(writer, base + "_extra.tex", *sprite);
    const engine::Json object = {
        {"name", id},
        {"children",
         {{{"name", "head"}},
          {{"name", "hair"},
           {"components",
            {{{"type", "SkinnedMeshRenderer"}, {"mesh", base + ".mesh"}, {"materials", {base + ".mat"}}, {"rootBone", "head"}},
             {{"type", "DovinaSpriteComponent"}, {"spriteName", DovinaExtraValue::kSpriteName}, {"texture", base + "_extra.tex"}}}}}}},
    };
    writer.AddText(base + ".prefab", "object", object.dump());
    writer.SetPrimaryAsset(base + ".prefab");
    return writer.Build();
}

} // namespace qv
