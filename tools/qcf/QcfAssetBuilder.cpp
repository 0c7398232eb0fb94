/*
 * Turns meshes, materials, textures and other assets into resource records and hangs them as nodes
 * in the content builder it refers to. Most kinds go through AddJson, which pairs JSON metadata
 * with a block of bytes; materials use a protobuf message, and a few kinds have bytes only or no
 * record. The returned handles serve as parents for later calls and as targets for SetJson and
 * SetMaterial, which rewrite a record's metadata in place. The builder owns the nodes and must
 * outlive this object.
 */
#include "tools/qcf/QcfAssetBuilder.h"

#include <stdexcept>

#include "characters/mesh/MeshBakingUtilities.h"
#include "contentfile/ProtocolBufferSerializer.h"
#include "tools/qcf/QcfBytes.h"

namespace qv::tools {
namespace {

// Packs the values back to back as four little-endian bytes each, so six values make 24 bytes.
Bytes Floats(std::initializer_list<float> values) {
    Bytes out;
    for (float f : values) PutF32(out, f);
    return out;
}

} // namespace

// The node gets a record even when data is empty, as for animators and avatar references, so
// SetJson works on it later.
QcfAssetBuilder::Handle QcfAssetBuilder::AddJson(Handle parent, QCFResourceType kind, const engine::Json& meta,
                                                 Bytes data) {
    QcfResourceRecord record;
    record.metaDataType = MetaDataType::JSON;
    record.metaData = TextBytes(meta.dump());
    record.resourceData = std::move(data);
    return b_.AddNode(parent, kind, "", std::move(record));
}

void QcfAssetBuilder::SetJson(Handle node, const std::string& key, const engine::Json& value) {
    // The pointer leads into the builder's own storage. It is used at once, with no node added in
    // between.
    QcfResourceRecord* record = b_.RecordOf(node);
    if (!record) throw std::invalid_argument("qcf asset builder: the node has no record");
    // Empty metadata starts as an empty object, because parsing empty text would throw. Otherwise
    // the text is parsed and written back with the other keys kept: {"materialID":0} with key
    // "materialID" and value 7 becomes {"materialID":7}. Material nodes hold protobuf and need
    // SetMaterial instead.
    engine::Json meta = record->metaData.empty() ? engine::Json::object()
                                                 : engine::Json::parse(record->metaData.begin(), record->metaData.end());
    meta[key] = value;
    record->metaData = TextBytes(meta.dump());
}

QcfAssetBuilder::Handle QcfAssetBuilder::AddMesh(Handle object, const engine::Mesh& mesh, std::uint32_t materialID) {
    return AddJson(object, QCFResourceType::MESH, {{"materialID", materialID}},
                   MeshBakingUtilities::WriteMesh(&mesh, false, false));
}

QcfAssetBuilder::Handle QcfAssetBuilder::AddSkinnedMesh(Handle object, const engine::Mesh& mesh,
                                                        const SkinnedMeshInfo& info, bool saveTangents) {
    engine::Json meta = {{"materialID", info.materialID}, {"bones", info.bones}, {"quality", info.quality},
                         {"blendShapeWeights", info.blendShapeWeights}};
    // An unset root bone or probe anchor leaves its key out altogether instead of writing null.
    if (info.rootBone) meta["rootBone"] = *info.rootBone;
    if (info.probeAnchor) meta["probeAnchor"] = *info.probeAnchor;
    return AddJson(object, QCFResourceType::SKINNEDMESH, meta, MeshBakingUtilities::WriteMesh(&mesh, saveTangents, true));
}

// The material lies wholly in the metadata; the resource data stays empty.
QcfAssetBuilder::Handle QcfAssetBuilder::AddMaterial(Handle parent, const SerializedMaterial& material) {
    QcfResourceRecord record;
    record.metaDataType = MetaDataType::PROTOBUF;
    record.metaData = ProtocolBufferSerializer::SerializedMaterial(material);
    return b_.AddNode(parent, QCFResourceType::MATERIAL, "", std::move(record));
}

// Replaces the whole message, so pass the complete material and not just the changed property. The
// node keeps its id and children. The record's metadata type isn't touched, so the node should be
// one made by AddMaterial.
void QcfAssetBuilder::SetMaterial(Handle node, const SerializedMaterial& material) {
    QcfResourceRecord* record = b_.RecordOf(node);
    if (!record) throw std::invalid_argument("qcf asset builder: the node has no record");
    record->metaData = ProtocolBufferSerializer::SerializedMaterial(material);
}

// The record is just the target's id, with no metadata: id 258 is stored as the bytes 02 01 00 00.
// The id isn't checked against existing nodes.
QcfAssetBuilder::Handle QcfAssetBuilder::AddMaterialPointer(Handle parent, std::uint32_t targetID) {
    QcfResourceRecord record;
    PutU32(record.resourceData, targetID);
    return b_.AddNode(parent, QCFResourceType::MATERIALPOINTER, "", std::move(record));
}

QcfAssetBuilder::Handle QcfAssetBuilder::AddTexture(Handle parent, std::int32_t width, std::int32_t height,
                                                    std::int32_t textureFormat, Bytes texels,
                                                    std::optional<std::string> fieldName) {
    engine::Json meta = {{"width", width}, {"height", height}, {"textureFormat", textureFormat}};
    // The key is present only when a field name is given.
    if (fieldName) meta["fieldName"] = *fieldName;
    return AddJson(parent, QCFResourceType::TEXTURE, meta, std::move(texels));
}

QcfAssetBuilder::Handle QcfAssetBuilder::AddLight(Handle object, const engine::Color& color, float kind,
                                                  float intensity) {
    QcfResourceRecord record;
    // The order is the layout: four colour floats, then kind, then intensity.
    record.resourceData = Floats({color.r, color.g, color.b, color.a, kind, intensity});
    return b_.AddNode(object, QCFResourceType::LIGHT, "", std::move(record));
}

QcfAssetBuilder::Handle QcfAssetBuilder::AddCamera(Handle object, const engine::Color& background, float fieldOfView,
                                                   float aspect) {
    QcfResourceRecord record;
    // Same size as a light's record, with field of view and aspect in the last two places; only
    // the resource kind tells them apart.
    record.resourceData = Floats({background.r, background.g, background.b, background.a, fieldOfView, aspect});
    return b_.AddNode(object, QCFResourceType::CAMERA, "", std::move(record));
}

// The node has an id but no record, so SetJson on it throws. The same holds for AddAnimation.
QcfAssetBuilder::Handle QcfAssetBuilder::AddCollider(Handle object) {
    return b_.AddNode(object, QCFResourceType::COLLIDER, "", std::nullopt);
}

// An avatar reference added below the animator gets its id later than the animator, so its id can
// be filled in afterwards by SetJson with "avatarReferenceID".
QcfAssetBuilder::Handle QcfAssetBuilder::AddAnimator(Handle object, bool applyRootMotion,
                                                     std::uint32_t avatarReferenceID) {
    return AddJson(object, QCFResourceType::ANIMATOR,
                   {{"applyRootMotion", applyRootMotion}, {"avatarReferenceID", avatarReferenceID}}, {});
}

QcfAssetBuilder::Handle QcfAssetBuilder::AddAvatarReference(Handle animator, const std::string& avatarName) {
    return AddJson(animator, QCFResourceType::AVATARREFERENCE, {{"avatarName", avatarName}}, {});
}

QcfAssetBuilder::Handle QcfAssetBuilder::AddAnimation(Handle object) {
    return b_.AddNode(object, QCFResourceType::ANIMATION, "", std::nullopt);
}

// A clip is split in two: name, frame rate, wrap mode and field name go in the JSON, the clip's
// own data in a protobuf message as the resource data.
QcfAssetBuilder::Handle QcfAssetBuilder::AddAnimationClip(Handle parent, const std::string& name, float frameRate,
                                                          std::int32_t wrapMode, const std::string& fieldName,
                                                          const SerializedAnimationClip& clip) {
    return AddJson(parent, QCFResourceType::ANIMATIONCLIP,
                   {{"name", name}, {"frameRate", frameRate}, {"wrapMode", wrapMode}, {"fieldName", fieldName}},
                   ProtocolBufferSerializer::SerializeAnimationClipData(clip));
}

// Unlike a material pointer, this one also has JSON metadata, which names the field; the target id
// is still the four data bytes.
QcfAssetBuilder::Handle QcfAssetBuilder::AddAnimationClipPointer(Handle parent, std::uint32_t targetID,
                                                                 const std::string& fieldName) {
    Bytes data;
    PutU32(data, targetID);
    return AddJson(parent, QCFResourceType::ANIMATIONCLIPREFERENCE, {{"fieldName", fieldName}}, std::move(data));
}

// Passes an empty record and not none, so the node appears among the resource records and RecordOf
// finds it.
QcfAssetBuilder::Handle QcfAssetBuilder::AddLightProbes(Handle parent) {
    return b_.AddNode(parent, QCFResourceType::LIGHTPROBES, "", QcfResourceRecord{});
}

QcfAssetBuilder::Handle QcfAssetBuilder::AddInternalBundle(Handle parent, const std::string& platform, Bytes archive) {
    return AddJson(parent, QCFResourceType::INTERNALBUNDLE, {{"platform", platform}}, std::move(archive));
}

// The type number and the stored property struct have to agree; these four helpers set both
// together.
SerializedMaterialProperty QcfAssetBuilder::ColorProperty(float r, float g, float b, float a) {
    return {static_cast<std::int32_t>(MaterialPropertyType::ColorType), SerializedMaterialColorProperty{r, g, b, a}};
}
SerializedMaterialProperty QcfAssetBuilder::FloatProperty(float value) {
    return {static_cast<std::int32_t>(MaterialPropertyType::FloatType), SerializedMaterialFloatProperty{value}};
}
SerializedMaterialProperty QcfAssetBuilder::VectorProperty(float x, float y, float z, float w) {
    return {static_cast<std::int32_t>(MaterialPropertyType::VectorType), SerializedMaterialVectorProperty{x, y, z, w}};
}
// Takes a node id as written to the file, not a builder handle.
SerializedMaterialProperty QcfAssetBuilder::TextureProperty(std::uint32_t referenceID) {
    return {static_cast<std::int32_t>(MaterialPropertyType::TextureType), SerializedMaterialTextureProperty{referenceID}};
}

} // namespace qv::tools
