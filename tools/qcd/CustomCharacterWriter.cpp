/*
 * Builds the bytes of a character file in memory, starting with the template JSON and, for a baked
 * spec, going on to the body mesh, the head mesh and the body's texture as a PNG.
 * CustomCharacterFile drives the rest: it takes the JSON from CustomCharacterTemplate and the
 * shapes from the spec's look. Body and head carry the same joined bone list. Nothing is kept
 * between calls.
 */
#include "tools/qcd/CustomCharacterWriter.h"

#include "characters/data/QCDFileFormat.h"
#include "characters/mesh/MeshBakingUtilities.h"
#include "engine/Image.h"
#include "engine/PngCodec.h"

namespace qv::tools {
namespace {

using Element = QCDFileFormat::DataElement;
using Block = QCDFileFormat::DataBlock;

// The comma goes in front of each name but the first, so A and B give "A,B" and an empty list
// gives an empty string.
std::string JoinedBones() {
    std::string out;
    for (const std::string& b : HumanoidBoneNames()) out += (out.empty() ? "" : ",") + b;
    return out;
}

std::vector<std::uint8_t> Png(int width, int height, const std::vector<std::uint8_t>& rgba) {
    engine::Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Four bytes per pixel, rows from y = 0: with width 4, pixel (1, 2) starts at (2 * 4 +
            // 1) * 4 = 36. The casts come before the multiplication so that it isn't done in int.
            // rgba must hold width * height * 4 bytes.
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
            image.SetPixel(x, y, {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
        }
    }
    return engine::PngCodec::Encode(image);
}

} // namespace

ActorLook CustomCharacterLook() {
    ActorLook l;
    l.id = "custom.zoe";
    l.displayName = "Zoe";
    l.gender = "female";
    l.height = 0.94f;
    l.build = 0.92f;
    l.longHair = true;
    l.skin = engine::Color(0.72f, 0.52f, 0.4f);
    l.hair = engine::Color(0.1f, 0.08f, 0.07f);
    l.shirt = engine::Color(0.2f, 0.6f, 0.45f);
    l.trousers = engine::Color(0.3f, 0.3f, 0.32f);
    l.shoes = engine::Color(0.9f, 0.9f, 0.88f);
    l.lips = engine::Color(0.6f, 0.3f, 0.3f);
    l.iris = engine::Color(0.35f, 0.25f, 0.15f);
    return l;
}

engine::Json CustomCharacterTemplate(const CustomCharacterSpec& spec) {
    engine::Json definition = {{"skincolor", {{"id", "skin.default"}, {"variation", "skin.gradient.light"}}}};
    // Without a voice id the variation isn't written either.
    if (!spec.voiceId.empty()) definition["voice"] = {{"id", spec.voiceId}, {"variation", spec.voiceVariation}};
    engine::Json t = {{"id", spec.id},
                      {"name", spec.name},
                      {"type", spec.type},
                      {"gender", spec.gender},
                      {"icon", ""},
                      {"definition", definition},
                      {"backgroundColor", {{"r", 0.5}, {"g", 0.5}, {"b", 0.5}, {"a", 1}}}};
    // Applied last, so a patch can change what was set above: {"definition": {"voice": null}}
    // drops the voice and keeps the skin colour. A patch that isn't an object is ignored, as
    // merging it would replace the whole template.
    if (spec.templatePatch.is_object() && !spec.templatePatch.empty()) t.merge_patch(spec.templatePatch);
    return t;
}

std::vector<std::uint8_t> CustomCharacterFile(const CustomCharacterSpec& spec) {
    QCDFileFormat file;
    file.AddItem(QCDdataParts::Template,
                 std::make_shared<Block>(std::make_shared<Element>(QCDdataType::TmpL, CustomCharacterTemplate(spec).dump())));
    // A template-only file ends here, before meshes are built, and uses a different save setting
    // from the baked one.
    if (!spec.baked) return file.SerializeToBytes(QCDSaveSettings::IntermediateSave);
    // The look's id decides: if it is empty the whole default look is used, even when other fields
    // of the look are set.
    const HumanoidParts parts = HumanoidActorParts(spec.look.id.empty() ? CustomCharacterLook() : spec.look);
    auto body = std::make_shared<Block>(
        std::make_shared<Element>(QCDdataType::CGeo, MeshBakingUtilities::WriteMesh(&parts.body, true, true)));
    body->AddElement(std::make_shared<Element>(QCDdataType::SBns, JoinedBones()));
    file.AddItem(QCDdataParts::CombinedGeo, body);
    auto head = std::make_shared<Block>(std::make_shared<Element>(
        QCDdataType::HBPM, std::string(R"([{"Bones":["Mid_Head_Jnt_00"],"LocalPosition":{"x":0,"y":0,"z":0,"w":1}}])")));
    head->AddElement(std::make_shared<Element>(QCDdataType::Head, MeshBakingUtilities::WriteMesh(&parts.head, true, true)));
    head->AddElement(std::make_shared<Element>(QCDdataType::SBns, JoinedBones()));
    file.AddItem(QCDdataParts::Head, head);
    file.AddItem(QCDdataParts::DiffuseAtlas, std::make_shared<Block>(std::make_shared<Element>(
                                                 QCDdataType::DAtl, Png(parts.textureWidth, parts.textureHeight, parts.bodyTexture))));
    return file.SerializeToBytes(QCDSaveSettings::ContainsBakedData);
}

} // namespace qv::tools
