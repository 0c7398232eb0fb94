/*
 * Rebuilds the head chunk of a baked character from catalogue items and saves the file anew.
 * Execute drives the steps in a fixed order: load the baked data, copy the head mesh and move its
 * texture coordinates into the atlas, read the skeleton, correct bind poses from the bone
 * placements, bind the mesh, then serialise and save. The steps hand results on through the public
 * maps keyed by bone name, so CalculateBindposesAndBones has to run before UpdateBindposes, and
 * that before FindingHeadBoundbones. Failures past the first load are thrown, and RepairState
 * cleans up on the way out.
 */
#include "characters/baking/FixOldCharacterHeadMesh.h"

#include "characters/baked/BonePlacementMeta.h"
#include "characters/baking/PositionAtlas.h"
#include "characters/baking/TextureBakingUtilities.h"
#include "characters/graphics/SkinningUtilities.h"
#include "characters/items/CharacterAvatarMeta.h"
#include "characters/items/CharacterItemManager.h"
#include "characters/items/CharacterItemMeta.h"
#include "characters/mesh/MeshBakingUtilities.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "host/startup/CharacterCreatorService.h"

namespace qv {
namespace {

using Element = QCDFileFormat::DataElement;

// Commas go between names only: "a" and "b" give "a,b", and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ",") + n;
    return out;
}

// Walks down one key at a time. A missing key, a non-object on the way or a value that is not a
// string all give an empty string, so a bad template shows up later as an item that is not in the
// catalogue.
std::string TemplateText(const engine::Json& json, std::initializer_list<const char*> path) {
    const engine::Json* at = &json;
    for (const char* key : path) {
        if (!at->is_object() || !at->contains(key)) return {};
        at = &(*at)[key];
    }
    return at->is_string() ? at->get<std::string>() : std::string();
}

// Loaded items are released and the head copy destroyed on every way out.
struct RepairState {
    // The item pointers stay null until their load succeeds, and the destructor unloads only what
    // is set.
    CharacterItemManager* catalogue = nullptr;
    CCItem* headItem = nullptr;
    CCItem* avetarItem = nullptr;
    std::string headId, skeletonId;
    engine::Ref<engine::Object> headCopy;
    // The copy goes first, while the item it was made from is still loaded.
    ~RepairState() {
        if (engine::Object* copy = headCopy.Get()) copy->GetScene().DestroyImmediate(copy);
        if (catalogue && headItem) catalogue->UnloadItem(headId);
        if (catalogue && avetarItem) catalogue->UnloadItem(skeletonId);
    }
};

} // namespace

// The cast gives null when the installed database is of another type; Execute reports that, not
// the constructor.
FixOldCharacterHeadMesh::FixOldCharacterHeadMesh()
    : FixOldCharacterHeadMesh(dynamic_cast<CharacterItemManager*>(CharacterCreatorService::ContentDatabase())) {}

FixOldCharacterHeadMesh::FixOldCharacterHeadMesh(CharacterItemManager* catalogue) : catalogue_(catalogue) {}

bool FixOldCharacterHeadMesh::Execute(const CharacterReference& characterTemplate, QCDFileFormat& qcdFile,
                                      IFileWrapper* fileWrapper) {
    // Loading comes first because the save below creates a new file: the chunks that are not
    // rebuilt must already be in memory.
    if (!qcdFile.LoadBakedCharacter()) {
        engine::Log::Info("The baked character can not be loaded");
        return false;
    }
    if (!catalogue_) throw HeadRepairError("no creator item catalogue to repair the head from");
    if (!characterTemplate.JSONTemplate) throw HeadRepairError("the character has no template");
    const engine::Json& json = characterTemplate.JSONTemplate->Data();
    RepairState state;
    state.catalogue = catalogue_;
    state.headId = TemplateText(json, {"definition", "head", "id"});
    // The check on the next line relies on the callback having run by the time LoadItem returns;
    // it writes into the local state by reference.
    catalogue_->LoadItem(state.headId, [&state](CCItem* item) { state.headItem = item; });
    if (!state.headItem) throw HeadRepairError("the head item is not in the catalogue: " + state.headId);

    engine::Object* copy = state.headItem->CreateContentInstance();
    if (!copy) throw HeadRepairError("the head item has no scene object: " + state.headId);
    // Handed to the state at once, so that any throw below still destroys the copy.
    state.headCopy = copy;
    auto* renderer = copy->GetComponent<engine::SkinnedMeshRenderer>();
    // Copies of item trees leave out what the type registry does not know, renderers among them:
    // the mesh then comes from the item's loaded object.
    auto meshOf = [](const engine::Object* o) -> const engine::Mesh* {
        if (!o) return nullptr;
        if (auto* r = o->GetComponent<engine::SkinnedMeshRenderer>(); r && r->SharedMesh()) return r->SharedMesh();
        if (auto* f = o->GetComponent<engine::MeshFilter>()) return f->SharedMesh();
        return nullptr;
    };
    const engine::Mesh* source = meshOf(copy);
    if (!source) source = meshOf(state.headItem->GetSceneObject());
    if (!source) throw HeadRepairError("the head item has no mesh: " + state.headId);
    // A copy: the item's own mesh stays as the creator shows it, whatever later repairs do.
    std::unique_ptr<engine::Mesh> headMesh = MeshBakingUtilities::Duplicate(source);
    MeshBakingUtilities::MakeColoursOpaque(*headMesh);

    TextureItem item;
    item.mesh = headMesh.get();
    item.part = CharacterParts::Head;
    // The atlas lookup works on a list, so the head goes in as a list of one. The rect stays null
    // when the lookup texture could not be loaded.
    std::vector<TextureItem> items{item};
    PositionAtlas().GetAtlasCoords(items);
    if (!items[0].rect) throw HeadRepairError("no atlas region for the head");
    // Moves the coordinates from the head's own texture into the head's region of the shared
    // atlas.
    headMesh->SetUv(TextureBakingUtilities::ScaleUVsByRect(headMesh->Uv(), *items[0].rect));

    // The gender text is put in as it stands: "female" gives "skeleton.female.avatar.default".
    state.skeletonId = "skeleton." + TemplateText(json, {"gender"}) + ".avatar.default";
    catalogue_->LoadItem(state.skeletonId, [&state](CCItem* loaded) { state.avetarItem = loaded; });
    if (!state.avetarItem) throw HeadRepairError("the skeleton item is not in the catalogue: " + state.skeletonId);
    CalculateBindposesAndBones(state.avetarItem->GetSceneObject());
    // CalculateBindposesAndBones returns without an error when it lacks a description or root; the
    // null rootJoint is the sign of it.
    if (!rootJoint.Get()) throw HeadRepairError("the skeleton has no description or no root bone: " + state.skeletonId);

    const std::vector<BonePlacementMeta*> placements = copy->GetComponentsInChildren<BonePlacementMeta>(true);
    // Must come before the binding, which copies the poses into the mesh; later corrections would
    // not reach it.
    UpdateBindposes(placements);
    FindingHeadBoundbones(copy, renderer, *headMesh);

    // The mesh is serialised here, so its texture coordinates, bone weights and bind poses have to
    // be final by now.
    auto head = std::make_shared<QCDFileFormat::DataBlock>(
        std::make_shared<Element>(QCDdataType::Head, MeshBakingUtilities::WriteMesh(headMesh.get(), true, true)));
    head->AddElement(std::make_shared<Element>(QCDdataType::SBns, Joined(boundPoses)));
    head->AddElement(std::make_shared<Element>(QCDdataType::HBPM, BonePlacementsJson(placements)));
    qcdFile.AddItem(QCDdataParts::Head, head);
    // Saving is the last step, so a HeadRepairError thrown above leaves the file on disk as it
    // was.
    qcdFile.SaveFile(characterTemplate.CharacterFile, fileWrapper, QCDFileOptions::CreateNewFile,
                     QCDSaveSettings::ContainsBakedData);
    return true;
}

// Fills bindPoses, bones and initialRotations under the same names. A pose is the bone's
// world-to-local matrix times the root's local-to-world matrix, taking a point from root space to
// bone space; for the root itself that is the identity, up to rounding.
void FixOldCharacterHeadMesh::CalculateBindposesAndBones(engine::Object* skeleton) {
    auto* meta = skeleton ? skeleton->GetComponent<CharacterAvatarMeta>() : nullptr;
    if (!meta || !meta->Bones) return;
    engine::Transform* root = meta->Bones->GetItem(kRootBone).Get();
    rootJoint = root;
    if (!root) return;
    const engine::Matrix4x4 rootToWorld = root->LocalToWorldMatrix();
    const auto& names = meta->Bones->GetKeys();
    const auto& transforms = meta->Bones->GetValues();
    // Names and transforms are paired by index, so the shorter list sets the end.
    for (std::size_t i = 0; i < names.size() && i < transforms.size(); ++i) {
        engine::Transform* bone = transforms[i].Get();
        // A name without a transform gets no pose, and a head bound to it fails later in
        // FindingHeadBoundbones.
        if (!bone) continue;
        bindPoses[names[i]] = bone->WorldToLocalMatrix() * rootToWorld;
        bones[names[i]] = bone;
        // A name can be entered once only. This also makes a second call on the same object throw,
        // as the maps are not cleared.
        if (!initialRotations.emplace(names[i], bone->Rotation()).second) {
            throw HeadRepairError("the skeleton names a bone twice: " + names[i]);
        }
    }
}

// Replaces the poses of bones named by placements, composing each from its parent's pose, the
// placed position, the recorded rotation and a scale of one. The parent's pose is read as it
// stands at that moment, so when a placed bone has a placed parent, the order of the placements
// changes the result.
void FixOldCharacterHeadMesh::UpdateBindposes(std::span<BonePlacementMeta* const> placements) {
    for (const BonePlacementMeta* placement : placements) {
        if (!placement) continue;
        // Scales by a hundredth and mirrors x: (50, 20, 10) becomes (-0.5, 0.2, 0.1).
        const engine::Vector3 position(placement->LocalPosition.x / -100.0f, placement->LocalPosition.y / 100.0f,
                                       placement->LocalPosition.z / 100.0f);
        for (const std::string& name : placement->Bones) {
            const auto found = bones.find(name);
            engine::Transform* bone = found == bones.end() ? nullptr : found->second.Get();
            // Bones the skeleton does not know, and those without a parent to be placed against,
            // keep what they have.
            if (!bone || !bone->Parent()) continue;
            const auto parentPose = bindPoses.find(bone->Parent()->Name());
            if (parentPose == bindPoses.end()) throw HeadRepairError("no bind pose for the parent of " + name);
            const auto rotation = initialRotations.find(name);
            if (rotation == initialRotations.end()) throw HeadRepairError("no rest rotation for " + name);
            bindPoses[name] = SkinningUtilities::UpdateBindposeMatrix(parentPose->second, position, rotation->second,
                                                                      engine::Vector3(1, 1, 1))
                                  .Inverse();
        }
    }
}

// Builds the bone and pose lists in the order of the item's BoundBones. Both lists keep one entry
// per name, because bone weights refer to bones by index. Without a CharacterItemMeta the name
// list is empty, and so are the mesh's bind poses.
void FixOldCharacterHeadMesh::FindingHeadBoundbones(engine::Object* head, engine::SkinnedMeshRenderer* renderer,
                                                    engine::Mesh& headMesh) {
    auto* meta = head ? head->GetComponent<CharacterItemMeta>() : nullptr;
    boundPoses = meta ? meta->BoundBones : std::vector<std::string>{};
    std::vector<engine::Transform*> transforms;
    std::vector<engine::Matrix4x4> poses;
    for (const std::string& name : boundPoses) {
        const auto bone = bones.find(name);
        // A missing transform is entered as null so that later bones keep their index; a missing
        // pose cannot be stood in for and throws.
        transforms.push_back(bone == bones.end() ? nullptr : bone->second.Get());
        const auto pose = bindPoses.find(name);
        if (pose == bindPoses.end()) throw HeadRepairError("no bind pose for the bound bone " + name);
        poses.push_back(pose->second);
    }
    if (renderer) renderer->SetBones(transforms);
    headMesh.SetBindposes(std::move(poses));
    // A head item drawn without bones (a static mesh bound to its bones) follows the first of them.
    if (headMesh.BoneWeights().empty() && !boundPoses.empty()) {
        engine::BoneWeight whole;
        whole.weight0 = 1.0f;
        // One entry per vertex, each with its full weight on a single bone.
        headMesh.SetBoneWeights(std::vector<engine::BoneWeight>(static_cast<std::size_t>(headMesh.VertexCount()), whole));
    }
}

// Positions are written unscaled, unlike the converted ones used in UpdateBindposes. Null
// placements are left out, and no placements give an empty array.
std::string FixOldCharacterHeadMesh::BonePlacementsJson(std::span<BonePlacementMeta* const> placements) {
    engine::Json out = engine::Json::array();
    for (const BonePlacementMeta* p : placements) {
        if (!p) continue;
        out.push_back({{"Bones", p->Bones},
                       {"LocalPosition", {{"x", p->LocalPosition.x}, {"y", p->LocalPosition.y}, {"z", p->LocalPosition.z}, {"w", p->LocalPosition.w}}}});
    }
    return out.dump(2);
}

} // namespace qv
