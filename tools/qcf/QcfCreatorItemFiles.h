#pragma once
// Writes creator item files: an item ("CCItem" file type) with its version stamp, item metadata
// and variation tables on the root object, and a skeleton ("Avatar" file type) with its bones and
// its bone table. Icon layers carry the bytes given, as the files carry them.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Mesh.h"
#include "engine/Vector3.h"
#include "engine/Vector4.h"
#include "tools/qcf/QcfContentBuilder.h"
#include "tools/qcf/QcfSceneActorFiles.h"

namespace qv::tools {

struct IconLayerSpec {
    std::string name;
    Bytes data;
};

// An icon layer as item files carry it: the SVG text with its identifiers made the item's own,
// compressed.
IconLayerSpec CompressedIconLayer(const std::string& name, const std::string& svg, const std::string& itemId);

// A child object of a static item hung from a bone (AttachItemMeta), with the parent bone of
// AccesoryPlacementMeta when one is given.
struct AttachmentSpec {
    std::string objectName;
    std::string bone;
    engine::Vector3 eulerOffset;
    std::string parentBone;
};

struct DescriptorSpec {
    std::string id;
    std::string type;
    std::vector<IconLayerSpec> icon;
    std::vector<std::pair<engine::Vector4, float>> colorKeys;  // gradient tables
    std::vector<std::string> categories;                      // the set table
};

// An attach point of a facial hair item (AttachMeshObject): the joint, the head vertex it follows
// and the joint's world position when authored.
struct AttachPointSpec {
    std::string jointName;
    std::int32_t vertexId = 0;
    engine::Vector3 position;
};

struct CreatorItemFileSpec {
    std::string objectName = "Item";
    std::optional<VersionStamp> version = VersionStamp{};
    std::string id;  // the CharacterItemMeta "ID"
    std::vector<IconLayerSpec> icon;
    bool onlyVariation = false;
    bool empty = false;
    std::int32_t sortIndex = 0;
    std::vector<std::string> sets;
    bool global = false;
    bool visibleOutsideSet = false;
    std::vector<std::string> boundBones;
    // The skin weights of the mesh's vertices (CharacterItemMeta "Weights"), when any.
    std::vector<WeightTable> weights;
    std::vector<AttachmentSpec> attachments;
    std::vector<AttachPointSpec> attachPoints;
    // The item's mesh on its root object, when it has one; skinned (with its bone weights and
    // tangents, bones bound later by the character) when `skinned`.
    std::optional<engine::Mesh> mesh;
    bool skinned = false;
    bool itemMeta = true;
    // CharacterTables, when any: table name ("ColorVariations", "PatternVariations", "Sets", ...)
    // to its entries, keys being the descriptors' ids.
    std::vector<std::pair<std::string, std::vector<DescriptorSpec>>> tables;
    QCFfileType fileType = QCFfileType::CCItem;
};

Bytes CreatorItemFile(const CreatorItemFileSpec& spec);

struct AvatarFileSpec {
    std::string objectName = "Skeleton";
    std::optional<VersionStamp> version = VersionStamp{};
    std::string id;                  // the CharacterAvatarMeta "ID"
    std::vector<std::string> bones;  // a chain of objects under the root, one per bone
    // In place of the chain: a tree, parents first (parent -1: under the root object).
    struct Bone {
        std::string name;
        int parent = -1;
        engine::Vector3 localPosition;
        engine::Vector3 localEuler;
        bool inTable = true;  // false: an object of the tree that is no bone of the table
    };
    std::vector<Bone> tree;
    // When set: an animator on the root object with this human avatar ("Avatars/" resource name).
    std::string humanAvatar;
};

Bytes AvatarFile(const AvatarFileSpec& spec);

// The fixture set tools/ccitem writes, as (installed file name, bytes): a female hair item with
// two colour variations, a pattern and a set, a male head with skin tones, a make-up texture
// sheet, an accessory hung from the head bone, and a neutral skeleton of three bones. Icons are
// compressed as in shipped item files.
std::vector<std::pair<std::string, Bytes>> SampleCreatorItemFiles();

// The installed file name: id, the CRC-32 of the bytes in decimal, extension.
std::string ContentFileName(const std::string& id, const Bytes& bytes, const std::string& extension = ".qcf");

} // namespace qv::tools
