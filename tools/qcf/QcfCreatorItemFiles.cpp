/*
 * Builds item and avatar content files in memory from plain spec structs and names them by id and
 * checksum. CreatorItemFile and AvatarFile each create their own QcfContentBuilder, put one main
 * object under its root and hang scripts, primitives and collections on that object; the helpers
 * in the unnamed namespace append to the same builder through the handles passed to them.
 * Reference ids follow the order of the Add calls, so moving a call changes the bytes and with
 * them the checksum in the file name. SampleCreatorItemFiles runs the whole path on fixed specs.
 */
#include "tools/qcf/QcfCreatorItemFiles.h"

#include "characters/quicklz/CompressedSVGfile.h"
#include "tools/qcf/QcfAssetBuilder.h"

#include <zlib.h>

namespace qv::tools {
namespace {

using Handle = QcfContentBuilder::Handle;

// The match is exact and case-sensitive. AddTable treats a name that is neither listed here nor
// "Sets" as a gradient table, so a new texture table has to be added to this list.
bool IsTextureTable(const std::string& table) {
    return table == "PatternVariations" || table == "MakeupTextures" || table == "EyebrowTextures";
}

// With no layers the SVGfile node and its "Layers" collection are still written, with a count of
// 0.
void AddIcon(QcfContentBuilder& b, Handle parent, const std::string& name, const std::vector<IconLayerSpec>& layers) {
    const Handle svg = b.AddClass(parent, "SVGfile", "qv", "SVG");
    b.AddPrimitive(svg, "Name", name);
    const Handle list = b.AddCollection(svg, "SVGLayer", "qv", "Layers", static_cast<std::int32_t>(layers.size()));
    for (const IconLayerSpec& layer : layers) {
        // Array items carry an empty field name and the arrayItem flag. The count was fixed when
        // the collection was made, so this loop must add exactly one item per layer.
        const Handle item = b.AddClass(list, "SVGLayer", "qv", "", true);
        b.AddPrimitive(item, "LayerName", layer.name);
        // The data is a Bytes value, which selects the byte kind of primitive. It is stored as
        // given, so compression has to happen before this point, as in CompressedIconLayer.
        b.AddPrimitive(item, "SVG_data", layer.data);
    }
}

void AddTexts(QcfContentBuilder& b, Handle parent, const std::string& field, const std::vector<std::string>& texts) {
    const Handle list = b.AddCollection(parent, "String", "core", field, static_cast<std::int32_t>(texts.size()));
    for (const std::string& text : texts) b.AddPrimitive(list, "", text, true);
}

// Writes a dictionary as two parallel collections, where item i of "keys" belongs to item i of
// "values". Both come from the same entries in the same order, and a repeated id is written twice,
// not merged.
void AddTable(QcfContentBuilder& b, Handle tables, const std::string& table, const std::vector<DescriptorSpec>& entries) {
    const bool sets = table == "Sets";
    const bool textures = IsTextureTable(table);
    const char* dictionary = sets ? "SerializedSetDictionary"
                                  : (textures ? "SerializedTextureDictionary" : "SerializedGradientDictionary");
    const char* descriptor = sets ? "SetDescriptor" : (textures ? "TextureDescriptor" : "GradientDescriptor");
    const Handle dict = b.AddClass(tables, dictionary, "qv", table);
    std::vector<std::string> keys;
    for (const DescriptorSpec& entry : entries) keys.push_back(entry.id);
    AddTexts(b, dict, "keys", keys);
    const Handle values = b.AddCollection(dict, descriptor, "qv", "values", static_cast<std::int32_t>(entries.size()));
    for (const DescriptorSpec& entry : entries) {
        const Handle value = b.AddClass(values, descriptor, "qv", "", true);
        AddIcon(b, value, entry.id, entry.icon);
        b.AddPrimitive(value, "ID", entry.id);
        b.AddPrimitive(value, "Type", entry.type);
        b.AddPrimitive(value, "Category", table);
        if (sets) {
            // The payload depends on the table kind: sets list their categories and gradients get
            // an "Item", while a texture entry ends after its "Category". A gradient entry without
            // colour keys gets no "Item" node at all.
            AddTexts(b, value, "Categories", entry.categories);
        } else if (!textures && !entry.colorKeys.empty()) {
            b.AddColorKeys(b.AddGradient(value, "Item"), entry.colorKeys);
        }
    }
}

} // namespace

// Sections without content in the spec are left out, and the rest are written in a fixed order:
// version, mesh, metadata, attach points, attachments, tables.
Bytes CreatorItemFile(const CreatorItemFileSpec& spec) {
    QcfContentBuilder b(spec.fileType);
    const Handle main = b.AddObject(b.Root(), spec.objectName);
    b.AddTransform(main, {}, {});
    if (spec.version) AddBundleVersion(b, main, *spec.version);
    // The skinned flag counts only together with a mesh; on its own it adds nothing.
    if (spec.mesh && spec.skinned) {
        QcfAssetBuilder::SkinnedMeshInfo info;
        // Gives each blend shape a starting weight of 0, so a mesh with 3 shapes gets {0, 0, 0}.
        info.blendShapeWeights.assign(static_cast<std::size_t>(spec.mesh->BlendShapeCount()), 0.0f);
        QcfAssetBuilder(b).AddSkinnedMesh(main, *spec.mesh, info, true);
    } else if (spec.mesh) {
        QcfAssetBuilder(b).AddMesh(main, *spec.mesh);
    }
    // Turning itemMeta off also drops the id, icon, sets, bound bones and skin weights, even when
    // the spec fills them in.
    if (spec.itemMeta) {
        const Handle meta = b.AddScript(main, "CharacterItemMeta");
        b.AddPrimitive(meta, "ID", spec.id);
        AddIcon(b, meta, spec.id, spec.icon);
        b.AddPrimitive(meta, "IsOnlyVariation", spec.onlyVariation);
        b.AddPrimitive(meta, "IsEmptyItem", spec.empty);
        b.AddPrimitive(meta, "SortIndex", spec.sortIndex);
        AddTexts(b, meta, "Sets", spec.sets);
        b.AddPrimitive(meta, "Global", spec.global);
        b.AddPrimitive(meta, "VisibleOutsideSet", spec.visibleOutsideSet);
        AddTexts(b, meta, "BoundBones", spec.boundBones);
        // The name "Weights" occurs on two levels: a SkinWeights class field on the script, and
        // inside it the field that holds the tables.
        if (!spec.weights.empty()) b.AddWeights(b.AddClass(meta, "SkinWeights", "qv", "Weights"), "Weights", spec.weights);
    }
    if (!spec.attachPoints.empty()) {
        const Handle attach = b.AddScript(main, "AttachMeshObject");
        const Handle list = b.AddCollection(attach, "JointDescriptor", "qv", "attachJoints",
                                            static_cast<std::int32_t>(spec.attachPoints.size()));
        for (const AttachPointSpec& point : spec.attachPoints) {
            const Handle item = b.AddClass(list, "JointDescriptor", "qv", "", true);
            b.AddPrimitive(item, "jointName", point.jointName);
            b.AddPrimitive(item, "attachedID", point.vertexId);
            // A primitive has no vector alternative, so a vector is written as a class node with
            // three float children.
            const Handle position = b.AddClass(item, "Vector3", "engine", "Position");
            b.AddPrimitive(position, "x", point.position.x);
            b.AddPrimitive(position, "y", point.position.y);
            b.AddPrimitive(position, "z", point.position.z);
        }
    }
    for (const AttachmentSpec& attachment : spec.attachments) {
        const Handle child = b.AddObject(main, attachment.objectName);
        b.AddTransform(child, {}, {});
        const Handle attach = b.AddScript(child, "AttachItemMeta");
        b.AddPrimitive(attach, "Bone", attachment.bone);
        const Handle offset = b.AddClass(attach, "Vector3", "engine", "EulerOffset");
        b.AddPrimitive(offset, "x", attachment.eulerOffset.x);
        b.AddPrimitive(offset, "y", attachment.eulerOffset.y);
        b.AddPrimitive(offset, "z", attachment.eulerOffset.z);
        // The placement script is a second script on the same child object. In the samples "Frame"
        // names a parent bone and gets it, while "Strap" has an empty one and does not.
        if (!attachment.parentBone.empty()) {
            b.AddPrimitive(b.AddScript(child, "AccesoryPlacementMeta"), "ParentBone", attachment.parentBone);
        }
    }
    if (!spec.tables.empty()) {
        const Handle tables = b.AddScript(main, "CharacterTables");
        for (const auto& [table, entries] : spec.tables) AddTable(b, tables, table, entries);
    }
    return b.Build();
}

Bytes AvatarFile(const AvatarFileSpec& spec) {
    QcfContentBuilder b(QCFfileType::Avatar);
    const Handle main = b.AddObject(b.Root(), spec.objectName);
    b.AddTransform(main, {}, {});
    if (spec.version) AddBundleVersion(b, main, *spec.version);
    if (!spec.humanAvatar.empty()) {
        QcfAssetBuilder a(b);
        const Handle animator = a.AddAnimator(main, false, 0);
        // The reference node gets its id only when it is added, so the animator comes first as its
        // parent and has the id filled in afterwards.
        a.SetJson(animator, "avatarReferenceID", b.IdOf(a.AddAvatarReference(animator, spec.humanAvatar)));
    }
    // boneIds[i] is the id of the transform, not of the object, of the bone called names[i]. Both
    // lists must grow together, or the table pairs names with the wrong transforms.
    std::vector<std::uint32_t> boneIds;
    std::vector<std::string> names;
    // A non-empty tree wins, and spec.bones is then ignored.
    if (spec.tree.empty()) {
        Handle parent = main;
        for (const std::string& bone : spec.bones) {
            const Handle object = b.AddObject(parent, bone);
            // Each bone is placed 0.1 along y from the one before it, which becomes its parent
            // object.
            boneIds.push_back(b.IdOf(b.AddTransform(object, {0.0f, 0.1f, 0.0f}, {})));
            parent = object;
        }
        names = spec.bones;
    } else {
        std::vector<Handle> objects;
        for (const AvatarFileSpec::Bone& bone : spec.tree) {
            // A parent must come earlier in the list. With two objects made so far, parent 1 is
            // accepted, while -1, 2 or 7 puts the bone under the main object without an error.
            const bool hasParent = bone.parent >= 0 && static_cast<std::size_t>(bone.parent) < objects.size();
            const Handle object = b.AddObject(hasParent ? objects[static_cast<std::size_t>(bone.parent)] : main, bone.name);
            const auto transform = b.AddTransform(object, bone.localPosition, bone.localEuler);
            // Stored before the inTable test, because parent indices count the tree entries that
            // are left out of the table too.
            objects.push_back(object);
            if (!bone.inTable) continue;
            boneIds.push_back(b.IdOf(transform));
            names.push_back(bone.name);
        }
    }
    const Handle meta = b.AddScript(main, "CharacterAvatarMeta");
    b.AddPrimitive(meta, "ID", spec.id);
    const Handle dict = b.AddClass(meta, "SerializedTransformDictionary", "qv", "Bones");
    AddTexts(b, dict, "keys", names);
    // The ids are written twice, in the collection record and as pointer children below it, both
    // from boneIds so that order and count agree.
    const Handle values = b.AddPointerCollection(dict, "Transform", "engine", "values",
                                                 static_cast<std::int32_t>(boneIds.size()), boneIds);
    for (std::uint32_t id : boneIds) b.AddTransformPointer(values, id);
    return b.Build();
}

IconLayerSpec CompressedIconLayer(const std::string& name, const std::string& svg, const std::string& itemId) {
    return {name, CompressedSVGfile(svg, itemId).Compressed_SVG};
}

std::vector<std::pair<std::string, Bytes>> SampleCreatorItemFiles() {
    std::string itemId;
    // Captures itemId by reference and reads it at call time, so each spec below must set itemId
    // before it builds its icons. The gradient id in the text is the same for each icon, which is
    // why the item's id has to go in with it.
    auto svg = [&itemId](const std::string& colour) {
        const std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\"><defs><linearGradient id=\"SVGID_1_\">"
                                 "<stop stop-color=\"" + colour + "\"/></linearGradient></defs>"
                                 "<rect width=\"64\" height=\"64\" fill=\"url(#SVGID_1_)\"/></svg>";
        return CompressedSVGfile(text, itemId).Compressed_SVG;
    };
    CreatorItemFileSpec hair;
    hair.objectName = "HairBob";
    hair.id = itemId = "model.female.hair.bob";
    hair.icon = {{"front", svg("#a52")}, {"back", svg("#731")}};
    hair.sortIndex = 2;
    hair.sets = {"summer"};
    hair.global = true;
    hair.boundBones = {"Head"};
    // One table for each branch of AddTable: gradient, texture and set.
    hair.tables = {
        {"ColorVariations",
         {{"chestnut", "gradient", {{"chestnut", svg("#952")}}, {{{0.6f, 0.3f, 0.1f, 1.0f}, 0.0f}}, {}},
          {"ash", "gradient", {{"ash", svg("#999")}}, {{{0.6f, 0.6f, 0.6f, 1.0f}, 0.0f}}, {}}}},
        {"PatternVariations", {{"streaks", "texture", {{"streaks", svg("#fff")}}, {}, {}}}},
        {"Sets", {{"summer", "set", {}, {}, {"hair", "top"}}}},
    };
    const Bytes hairBytes = CreatorItemFile(hair);

    CreatorItemFileSpec head;
    head.objectName = "HeadRound";
    head.id = itemId = "model.male.head.round";
    head.icon = {{"main", svg("#d96")}};
    head.boundBones = {"Head"};
    head.tables = {{"SkinVariations",
                    {{"skin.gradient.fair", "skin", {{"skin.gradient.fair", svg("#fdc")}}, {{{1.0f, 0.85f, 0.75f, 1.0f}, 0.0f}, {{0.9f, 0.7f, 0.6f, 1.0f}, 1.0f}}, {}},
                     {"skin.gradient.ebony", "skin", {{"skin.gradient.ebony", svg("#532")}}, {{{0.35f, 0.22f, 0.15f, 1.0f}, 0.0f}, {{0.25f, 0.15f, 0.1f, 1.0f}, 1.0f}}, {}}}}};
    const Bytes headBytes = CreatorItemFile(head);

    CreatorItemFileSpec blush;
    blush.objectName = "MakeupBlush";
    blush.id = itemId = "texture.female.makeup.blush";
    blush.icon = {{"main", svg("#e89")}};
    blush.onlyVariation = true;
    // The second entry has no icon layers and so covers an empty "Layers" collection.
    blush.tables = {{"MakeupTextures", {{"makeup.texture.rose", "texture", {{"makeup.texture.rose", svg("#e67")}}, {}, {}},
                                        {"makeup.texture.none", "texture", {}, {}, {}}}}};
    const Bytes blushBytes = CreatorItemFile(blush);

    CreatorItemFileSpec glasses;
    glasses.objectName = "Glasses";
    glasses.id = itemId = "static.neutral.accessories.glasses";
    glasses.icon = {{"main", svg("#333")}};
    glasses.sortIndex = 1;
    glasses.attachments = {{"Frame", "Head", {5.0f, 0.0f, -2.5f}, "Head"}, {"Strap", "Neck", {0.0f, 90.0f, 0.0f}, ""}};
    const Bytes glassesBytes = CreatorItemFile(glasses);

    AvatarFileSpec skeleton;
    skeleton.id = "skeleton.neutral.skeleton.base";
    skeleton.bones = {"Hips", "Spine", "Head"};
    const Bytes skeletonBytes = AvatarFile(skeleton);
    // The names hold a checksum of the finished bytes, so they can only be made once the files are
    // built.
    return {{ContentFileName(hair.id, hairBytes), hairBytes},
            {ContentFileName(head.id, headBytes), headBytes},
            {ContentFileName(blush.id, blushBytes), blushBytes},
            {ContentFileName(glasses.id, glassesBytes), glassesBytes},
            {ContentFileName(skeleton.id, skeletonBytes), skeletonBytes}};
}

// The checksum is plain decimal without padding, and the extension brings its own dot. For the
// nine bytes "123456789" the CRC-32 is 0xCBF43926, so id "a" gives "a.3421780262.qcf"; empty bytes
// give "a.0.qcf".
std::string ContentFileName(const std::string& id, const Bytes& bytes, const std::string& extension) {
    const uLong crc = crc32(0L, bytes.data(), static_cast<uInt>(bytes.size()));
    return id + "." + std::to_string(static_cast<std::uint32_t>(crc)) + extension;
}

} // namespace qv::tools
