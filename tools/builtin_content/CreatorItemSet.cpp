#include "tools/builtin_content/CreatorItemSet.h"

#include "engine/Json.h"
#include "tools/builtin_content/PartMesh.h"
#include "tools/qcf/QcfBytes.h"
#include "tools/qcf/QcfCreatorItemFiles.h"

#include <functional>

namespace qv::tools {
namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector3;
using engine::Vector4;
using Json = engine::Json;

struct Tone {
    std::string id;
    Color light, dark;
};

// A badge for the icon: the colour as a round gradient, its identifier the item's own once compressed.
std::string BadgeSvg(const Color& colour, const std::string& shape) {
    auto hex = [](const Color& c) {
        const engine::Color32 c32(c);
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", c32.r, c32.g, c32.b);
        return std::string(text);
    };
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\"><defs><radialGradient id=\"SVGID_1_\">"
           "<stop offset=\"0\" stop-color=\"#ffffff\"/><stop offset=\"1\" stop-color=\"" + hex(colour) + "\"/></radialGradient></defs>" +
           shape + "</svg>";
}

const std::string kRound = "<circle cx=\"32\" cy=\"32\" r=\"28\" fill=\"url(#SVGID_1_)\"/>";
const std::string kSquare = "<rect x=\"8\" y=\"8\" width=\"48\" height=\"48\" rx=\"8\" fill=\"url(#SVGID_1_)\"/>";

std::vector<IconLayerSpec> Icon(const std::string& itemId, const Color& colour, const std::string& shape = kSquare) {
    return {CompressedIconLayer("main", BadgeSvg(colour, shape), itemId)};
}

std::vector<DescriptorSpec> Gradients(const std::string& itemId, const std::string& type, const std::vector<Tone>& tones) {
    std::vector<DescriptorSpec> out;
    for (const Tone& t : tones) {
        out.push_back({t.id, type, {CompressedIconLayer(t.id, BadgeSvg(t.light, kRound), itemId)},
                       {{Vector4(t.light.r, t.light.g, t.light.b, 1.0f), 0.0f}, {Vector4(t.dark.r, t.dark.g, t.dark.b, 1.0f), 1.0f}},
                       {}});
    }
    return out;
}

std::vector<DescriptorSpec> Textures(const std::string& itemId, const std::vector<Tone>& looks) {
    std::vector<DescriptorSpec> out;
    for (const Tone& t : looks) out.push_back({t.id, "texture", {CompressedIconLayer(t.id, BadgeSvg(t.light, kRound), itemId)}, {}, {}});
    return out;
}

const std::vector<Tone>& SkinTones() {
    static const std::vector<Tone> tones = {
        {"skin.gradient.pale", Color(0.98f, 0.88f, 0.82f), Color(0.86f, 0.72f, 0.66f)},
        {"skin.gradient.fair", Color(0.95f, 0.8f, 0.7f), Color(0.82f, 0.64f, 0.54f)},
        {"skin.gradient.olive", Color(0.8f, 0.66f, 0.5f), Color(0.64f, 0.5f, 0.36f)},
        {"skin.gradient.tanned", Color(0.76f, 0.56f, 0.4f), Color(0.6f, 0.42f, 0.28f)},
        {"skin.gradient.bronze", Color(0.6f, 0.42f, 0.28f), Color(0.46f, 0.3f, 0.2f)},
        {"skin.gradient.ebony", Color(0.36f, 0.24f, 0.17f), Color(0.24f, 0.15f, 0.1f)},
    };
    return tones;
}

const std::vector<Tone>& FabricColours() {
    static const std::vector<Tone> tones = {
        {"colour.gradient.navy", Color(0.2f, 0.26f, 0.5f), Color(0.1f, 0.13f, 0.3f)},
        {"colour.gradient.red", Color(0.75f, 0.2f, 0.2f), Color(0.5f, 0.1f, 0.1f)},
        {"colour.gradient.white", Color(0.95f, 0.95f, 0.95f), Color(0.75f, 0.75f, 0.78f)},
    };
    return tones;
}

const std::vector<Tone>& HairColours() {
    static const std::vector<Tone> tones = {
        {"hair.gradient.brown", Color(0.42f, 0.26f, 0.15f), Color(0.25f, 0.15f, 0.08f)},
        {"hair.gradient.black", Color(0.15f, 0.13f, 0.12f), Color(0.05f, 0.05f, 0.05f)},
        {"hair.gradient.blonde", Color(0.9f, 0.78f, 0.5f), Color(0.7f, 0.56f, 0.3f)},
    };
    return tones;
}

// A part mesh of simple solids, drawn in one colour (the creator tints it by its variation).
engine::Mesh PartOf(const std::string& name, const std::function<void(PartMesh&, const PartMesh::Look&)>& build) {
    PartMesh mesh;
    PartMesh::Look look{PartMesh::Plain(Color::White())};
    build(mesh, look);
    return mesh.Build(name);
}

struct ItemDef {
    std::string id;
    Color colour;
    std::int32_t sortIndex;
    std::function<void(PartMesh&, const PartMesh::Look&)> shape;  // none: no mesh
    std::vector<std::pair<std::string, std::vector<DescriptorSpec>>> tables;
    bool empty = false;
    std::vector<AttachmentSpec> attachments;
};

const Quaternion kUpright = Quaternion::Identity();

std::vector<ItemDef> Items() {
    const auto none = PartMesh::OnBone(0);
    std::vector<ItemDef> items;
    auto head = [&](const std::string& id, float width, float sort) {
        items.push_back({id, SkinTones()[1].light, static_cast<std::int32_t>(sort),
                         [=](PartMesh& m, const PartMesh::Look& l) {
                             m.AddEllipsoid({0, 1.62f, 0}, {0.09f * width, 0.12f, 0.1f}, kUpright, 10, 14, l, none);
                         },
                         {{"SkinVariations", Gradients(id, "skin", SkinTones())}}});
    };
    head("model.female.head.oval", 0.92f, 0);
    head("model.male.head.square", 1.05f, 1);
    items.push_back({"model.female.hair.wavy", HairColours()[0].light, 0,
                     [=](PartMesh& m, const PartMesh::Look& l) {
                         m.AddEllipsoid({0, 1.66f, -0.01f}, {0.1f, 0.1f, 0.11f}, kUpright, 8, 14, l, none,
                                        [](const Vector3& p) { return p.y > 1.6f; });
                     },
                     {{"HairColorVariations", Gradients("model.female.hair.wavy", "hair", HairColours())}}});
    items.push_back({"model.male.hair.crop", HairColours()[1].light, 0,
                     [=](PartMesh& m, const PartMesh::Look& l) {
                         m.AddEllipsoid({0, 1.68f, 0}, {0.095f, 0.07f, 0.105f}, kUpright, 6, 12, l, none,
                                        [](const Vector3& p) { return p.y > 1.66f; });
                     },
                     {{"HairColorVariations", Gradients("model.male.hair.crop", "hair", HairColours())}}});
    auto top = [&](const std::string& id, float width, bool sleeves, std::int32_t sort) {
        items.push_back({id, FabricColours()[sort % 3].light, sort,
                         [=](PartMesh& m, const PartMesh::Look& l) {
                             m.AddTube({0, 0.98f, 0}, {0, 1.42f, 0}, 0.15f * width, 0.18f * width, 0.6f, {0, 0, 1}, 6, 14, l, none);
                             if (sleeves) {
                                 for (float side : {-1.0f, 1.0f}) {
                                     m.AddTube({0.2f * side * width, 1.4f, 0}, {0.3f * side * width, 1.1f, 0}, 0.05f, 0.045f, 1.0f,
                                               {0, 0, 1}, 4, 8, l, none);
                                 }
                             }
                         },
                         {{"ColorVariations", Gradients(id, "colour", FabricColours())}}});
    };
    top("model.neutral.top.tee", 1.0f, false, 0);
    top("model.female.top.blouse", 0.92f, true, 1);
    top("model.male.top.shirt", 1.05f, true, 2);
    auto bottom = [&](const std::string& id, bool skirt, std::int32_t sort) {
        items.push_back({id, FabricColours()[0].light, sort,
                         [=](PartMesh& m, const PartMesh::Look& l) {
                             if (skirt) {
                                 m.AddTube({0, 0.6f, 0}, {0, 1.0f, 0}, 0.22f, 0.15f, 0.7f, {0, 0, 1}, 4, 14, l, none, false);
                             } else {
                                 for (float side : {-1.0f, 1.0f}) {
                                     m.AddTube({0.09f * side, 0.12f, 0}, {0.09f * side, 0.98f, 0}, 0.06f, 0.08f, 1.0f, {0, 0, 1}, 6, 10, l,
                                               none);
                                 }
                             }
                         },
                         {{"ColorVariations", Gradients(id, "colour", FabricColours())}}});
    };
    bottom("model.neutral.bottom.trousers", false, 0);
    bottom("model.female.bottom.skirt", true, 1);
    items.push_back({"model.neutral.shoes.sneakers", Color(0.9f, 0.9f, 0.9f), 0,
                     [=](PartMesh& m, const PartMesh::Look& l) {
                         for (float side : {-1.0f, 1.0f}) m.AddBox({0.09f * side, 0.04f, 0.04f}, {0.09f, 0.08f, 0.24f}, kUpright, l, none);
                     },
                     {{"ColorVariations", Gradients("model.neutral.shoes.sneakers", "colour", FabricColours())}}});
    items.push_back({"texture.neutral.eyes.round", Color(0.3f, 0.45f, 0.7f), 0, nullptr,
                     {{"EyeColorVariations", Gradients("texture.neutral.eyes.round", "eyes",
                                                       {{"eyes.gradient.brown", Color(0.4f, 0.25f, 0.12f), Color(0.2f, 0.1f, 0.05f)},
                                                        {"eyes.gradient.blue", Color(0.35f, 0.55f, 0.85f), Color(0.15f, 0.25f, 0.5f)},
                                                        {"eyes.gradient.green", Color(0.35f, 0.6f, 0.35f), Color(0.15f, 0.35f, 0.15f)}})}}});
    items.push_back({"texture.neutral.eyebrows.soft", Color(0.3f, 0.2f, 0.12f), 0, nullptr,
                     {{"EyebrowTextures", Textures("texture.neutral.eyebrows.soft",
                                                   {{"eyebrows.texture.arched", Color(0.3f, 0.2f, 0.12f), {}},
                                                    {"eyebrows.texture.straight", Color(0.2f, 0.15f, 0.1f), {}}})}}});
    items.push_back({"texture.neutral.lips.full", Color(0.7f, 0.4f, 0.4f), 0, nullptr,
                     {{"LipColorVariations", Gradients("texture.neutral.lips.full", "lips",
                                                       {{"lips.gradient.neutral", Color(0.72f, 0.5f, 0.46f), Color(0.6f, 0.4f, 0.36f)},
                                                        {"lips.gradient.rose", Color(0.8f, 0.35f, 0.4f), Color(0.6f, 0.2f, 0.25f)}})}}});
    items.push_back({"static.neutral.accessories.empty", Color(0.8f, 0.8f, 0.8f), 0, nullptr, {}, true});
    items.push_back({"static.neutral.accessories.hat", Color(0.2f, 0.2f, 0.25f), 1,
                     [=](PartMesh& m, const PartMesh::Look& l) {
                         for (float side : {-1.0f, 1.0f}) {
                             m.AddTube({0.035f * side, 1.64f, 0.1f}, {0.035f * side, 1.64f, 0.105f}, 0.028f, 0.028f, 1.0f, {1, 0, 0}, 1, 12, l,
                                       none, false);
                         }
                     },
                     {},
                     false,
                     {{"Frame", "Head", {0.0f, 0.0f, 0.0f}, "Head"}}});
    return items;
}

Json BaseTemplate(const std::string& gender) {
    const bool male = gender == "male";
    auto part = [](const std::string& id, const std::string& variation) { return Json{{"id", id}, {"variation", variation}}; };
    Json definition = Json::object();
    definition["head"] = part(male ? "model.male.head.square" : "model.female.head.oval", "skin.gradient.fair");
    definition["hair"] = part(male ? "model.male.hair.crop" : "model.female.hair.wavy", "hair.gradient.brown");
    definition["eyes"] = part("texture.neutral.eyes.round", "eyes.gradient.brown");
    definition["eyebrows"] = part("texture.neutral.eyebrows.soft", "eyebrows.texture.arched");
    definition["lips"] = part("texture.neutral.lips.full", "lips.gradient.neutral");
    definition["accessories"] = part("static.neutral.accessories.empty", "");
    definition["top"] = part(male ? "model.male.top.shirt" : "model.female.top.blouse", "colour.gradient.navy");
    definition["bottom"] = part(male ? "model.neutral.bottom.trousers" : "model.female.bottom.skirt", "colour.gradient.navy");
    definition["shoes"] = part("model.neutral.shoes.sneakers", "colour.gradient.white");
    definition["voice"] = part(male ? BuiltinContent::kMaleVoice : BuiltinContent::kFemaleVoice, "default");
    definition["skincolor"] = part("", "skin.gradient.fair");
    return {{"id", ""}, {"type", "Quorvane"}, {"icon", ""}, {"name", ""}, {"gender", gender}, {"definition", definition}};
}

Bytes JsonFile(const Json& json) { return TextBytes(json.dump(2) + "\n"); }

} // namespace

const std::vector<std::string>& CreatorItemSet::ItemIds() {
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> out;
        for (const ItemDef& item : Items()) out.push_back(item.id);
        return out;
    }();
    return ids;
}

std::vector<BuiltinFile> CreatorItemSet::Files() {
    std::vector<BuiltinFile> files;
    for (const ItemDef& item : Items()) {
        CreatorItemFileSpec spec;
        spec.objectName = item.id;
        spec.id = item.id;
        spec.icon = Icon(item.id, item.colour);
        spec.sortIndex = item.sortIndex;
        spec.empty = item.empty;
        spec.tables = item.tables;
        spec.attachments = item.attachments;
        spec.boundBones = {"Head"};
        if (item.shape) spec.mesh = PartOf(item.id, item.shape);
        Bytes bytes = CreatorItemFile(spec);
        const std::string category = item.id.substr(0, item.id.rfind('.'));
        const std::string folder = category.substr(category.rfind('.') + 1);
        files.push_back({"Content/items/" + folder + "/" + ContentFileName(item.id, bytes), std::move(bytes)});
    }
    for (const char* gender : {"female", "male", "random"}) {
        files.push_back({std::string("CharacterCreatorTemplates/") + gender + ".json", JsonFile(BaseTemplate(gender))});
    }
    files.push_back({"JSON/CharacterCreatorNames/randomNames.json",
                     JsonFile({{"randomNames",
                                {{"female", {"Alma", "Bea", "Clara", "Dora", "Elif", "Frida", "Greta", "Ines"}},
                                 {"male", {"Arvid", "Bruno", "Cem", "Dario", "Emil", "Farid", "Goran", "Hugo"}}}}})});
    for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{{"cc.idle", "Idle"}, {"cc.wave", "Wave"}}) {
        files.push_back({"Animation/CCAnimations/" + id + ".json", JsonFile({{"id", id}, {"name", name}, {"state", name}})});
    }
    return files;
}

} // namespace qv::tools
