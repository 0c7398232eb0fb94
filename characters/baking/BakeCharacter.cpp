/*
 * Runs one bake as a frame-stepped coroutine and then turns the results into a file object. Run
 * gathers the character's items, has a baker component render the diffuse and then the normal
 * atlas, dilates the diffuse one on a worker thread, and hands both to CombineSkinning. That step
 * remaps texture coordinates, merges the skinned meshes and calls SerializeData while the sources
 * still exist, then destroys the avatar and reports through the callback. The stages share the
 * parts map filled at the start, and the waits poll member flags that callbacks clear or set.
 */
#include "characters/baking/BakeCharacter.h"

#include "characters/mesh/MeshBakingUtilities.h"

#include "characters/baked/BonePlacementMeta.h"
#include "characters/baking/OffscreenTextureBaker.h"
#include "characters/baking/PositionAtlas.h"
#include "characters/baking/TextureBakingUtilities.h"
#include "characters/data/ConversionHelp.h"
#include "characters/graphics/GraphicsMemoryPool.h"
#include "characters/items/AttachItemMeta.h"
#include "characters/items/CharacterAvatarMeta.h"
#include "engine/Assets.h"
#include "engine/Json.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

#include <chrono>
#include <cmath>
#include <set>

namespace qv {
namespace {

using Element = QCDFileFormat::DataElement;
// How long the bake waits for the atlas renders and the dilation.
constexpr std::chrono::seconds kWaitLimit{120};
using Block = QCDFileFormat::DataBlock;

// The separator is added only once something has been written, so {"a", "b"} gives "a,b" and an
// empty list gives an empty string. Order matters: for the combined mesh, a name's position is the
// bone index its weights use.
std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ",") + n;
    return out;
}

// Least significant byte first, whatever the machine's own byte order: 258 becomes 02 01 00 00.
// The cast to unsigned keeps the bit pattern of negative values, so -1 becomes four FF bytes.
QCDFileFormat::Bytes Int32(std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
            static_cast<std::uint8_t>(u >> 24)};
}

// Three coordinates times 20000, truncated toward zero.
QCDFileFormat::Bytes Vector3to32bit(const engine::Vector3& v) {
    // The result is 12 bytes, x first. A coordinate of 0.5 becomes 10000 and is stored as 10 27 00
    // 00. Coordinates must stay within about ±107374, or the product no longer fits the 32-bit
    // integer.
    QCDFileFormat::Bytes out;
    for (float c : {v.x, v.y, v.z}) {
        const QCDFileFormat::Bytes b = Int32(static_cast<std::int32_t>(std::trunc(c * 20000.0f)));
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

} // namespace

// This order decides more than the sequence of rendering: it is the order in which items reach the
// atlas layout, and the order in which renderers are merged and so get their bone indices and
// vertex ranges.
const std::vector<CharacterParts>& BakeCharacter::BakedParts() {
    static const std::vector<CharacterParts> parts = {CharacterParts::Head,        CharacterParts::Hair,   CharacterParts::Top,
                                                      CharacterParts::Bottom,      CharacterParts::Shoes,  CharacterParts::Facialhair,
                                                      CharacterParts::Accessories, CharacterParts::Eyes,   CharacterParts::Gums};
    return parts;
}

// The character and the avatar are kept through Ref and looked up again after each stretch of
// waiting, because scene objects can go away between frames.
BakeCharacter::BakeCharacter(IBakeableCharacter& bakeable, engine::Object& avatar, IFileWrapper* wrapper, Finished finished)
    : character(&bakeable), fileWrapper(wrapper), avatar_(&avatar), finished_(std::move(finished)) {}

// The worker's callback writes into members of this object, so it must have ended before they are
// destroyed. Destroying a std::thread that is still joinable would also end the process.
BakeCharacter::~BakeCharacter() {
    if (dilation_.joinable()) dilation_.join();
}

// Turns a vanished character into a BakeError, so callers can use the reference without a check.
// Don't hold the reference across a co_await; fetch it again instead.
IBakeableCharacter& BakeCharacter::Character() const {
    IBakeableCharacter* c = character.Get();
    if (!c) throw BakeError("the character being baked is gone");
    return *c;
}

// Run is static and its coroutine frame keeps this raw pointer over every suspension, so the
// object must stay at the same address until the routine ends.
engine::Routine BakeCharacter::StartBake() { return Run(this); }

engine::Routine BakeCharacter::Run(BakeCharacter* self) {
    IBakeableCharacter& c = self->Character();
    // Filled afresh for each bake and read again by CombineSkinning and the serializers, which
    // therefore see the same item lists as the atlas does.
    self->parts.clear();
    for (CharacterParts part : BakedParts()) self->parts[part] = c.GetComponentInfo(part);

    std::vector<TextureItem> items;
    for (CharacterParts part : BakedParts()) {
        const std::vector<BakeItemInfo>& list = self->parts[part];
        for (std::size_t index = 0; index < list.size(); ++index) {
            const BakeItemInfo& info = list[index];
            TextureItem item;
            item.part = part;
            item.ParentGO = info.parentGO;
            item.mesh = info.mesh;
            item.material = info.material;
            item.ID = info.id;
            item.isBaked = index == 0;  // only a part's first item is rendered
            // The property is tested before it is read. A bump texture that is not a Texture2D
            // makes the cast yield null, so the item simply has no normal map.
            if (info.material && info.material->HasProperty("_Bump")) {
                item.normalMap = dynamic_cast<engine::Texture2D*>(info.material->GetTexture("_Bump"));
            }
            // Gums override the rule above: not even their first item is marked as baked. That
            // item instead brings a copy of its material's main texture, provided the pixels can
            // be read.
            if (part == CharacterParts::Gums) {
                item.isBaked = false;
                if (index == 0 && info.material) {
                    item.UseTexture = true;
                    if (auto* main = dynamic_cast<engine::Texture2D*>(info.material->MainTexture()); main && main->IsReadable()) {
                        GraphicsMemoryPool::TexturePtr pooled = GraphicsMemoryPool::GetTexture(main->Width(), main->Height(), true);
                        // A pooled texture is preferred; when the pool returns none, a new one of
                        // the same size takes its place. Copying leaves the material's own texture
                        // untouched.
                        std::shared_ptr<engine::Texture2D> copy =
                            pooled ? pooled->TextureItem
                                   : std::make_shared<engine::Texture2D>(main->Width(), main->Height(), engine::TextureFormat::ARGB32, false);
                        copy->SetPixels32(main->GetPixels32());
                        copy->Apply(false);
                        item.diffuseMap = copy;
                        // The callback captures a plain pointer, which only identifies the texture
                        // to the pool; the item's diffuseMap is what keeps it alive.
                        const engine::Texture* handed = copy.get();
                        item.Finish = [handed] { GraphicsMemoryPool::ReleaseTexture(handed); };
                    }
                }
            }
            // The index above counts entries before this filter. If a part's first entry has no
            // mesh, the second does not become the baked one.
            if (item.mesh) items.push_back(std::move(item));
        }
    }
    // The layout must be done before the items are moved into the baker, since this list is empty
    // of use afterwards.
    PositionAtlas().GetAtlasCoords(items);

    engine::Object* avatar = self->avatar_.Get();
    if (!avatar) throw BakeError("the character's avatar is gone");
    engine::Object* bakeObject = avatar->GetScene().CreateObject("Bake Object");
    auto* baker = bakeObject->AddComponent<OffscreenTextureBaker>();
    baker->Initialize(std::move(items), BAKE_WIDTH, BAKE_HEIGHT);
    self->baker_ = baker;

    // The flag is raised before the request because the callback could run inside the call itself.
    // Raised afterwards, it would overwrite the finished state and the loop would wait until the
    // deadline.
    self->bakingDiffuse_ = true;
    self->diffuseAtlas_.reset();
    baker->BakeDiffuseAtlas([self](std::shared_ptr<engine::Texture2D> atlas) {
        self->diffuseAtlas_ = std::move(atlas);
        self->bakingDiffuse_ = false;
    });
    auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (self->bakingDiffuse_) {
        // Without a baker the callback can't be expected any more, so this fails at once rather
        // than after the full wait limit.
        if (!self->baker_.Get()) throw BakeError("the atlas baker went away before the atlas was done");
        if (std::chrono::steady_clock::now() > deadline) throw BakeError("the diffuse atlas was not done in time");
        co_await engine::NextFrame{};
    }

    // Unlike the diffuse bake, a baker that is already gone is tolerated here: the flag is lowered
    // again, the normal atlas stays null, and the file gets an empty block for it.
    self->bakingNormal_ = true;
    self->normalAtlas_.reset();
    if (OffscreenTextureBaker* b = self->baker_.Get()) {
        b->BakeNormalAtlas([self](std::shared_ptr<engine::Texture2D> atlas) {
            self->normalAtlas_ = std::move(atlas);
            self->bakingNormal_ = false;
        });
    } else {
        self->bakingNormal_ = false;
    }
    deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (self->bakingNormal_) {
        if (std::chrono::steady_clock::now() > deadline) throw BakeError("the normal atlas was not done in time");
        co_await engine::NextFrame{};
    }
    if (OffscreenTextureBaker* b = self->baker_.Get()) b->Destroy(false);

    // Both are reset before the worker starts, since from then on the worker writes them.
    self->dilatedPixels_.reset();
    self->isDoneDilating_ = false;
    if (self->diffuseAtlas_) {
        self->dilation_ = TextureBakingUtilities::Dilate(
            self->diffuseAtlas_->GetPixels32(), self->diffuseAtlas_->Width(), self->diffuseAtlas_->Height(), 6, 200,
            [self](std::optional<TextureBakingUtilities::Pixels> pixels) {
                // The pixels are stored before the flag is set with release order. The acquire
                // load in the loop below pairs with it, so once the main thread sees true it also
                // sees the complete pixels.
                self->dilatedPixels_ = std::move(pixels);
                self->isDoneDilating_.store(true, std::memory_order_release);
            });
        deadline = std::chrono::steady_clock::now() + kWaitLimit;
        while (!self->isDoneDilating_.load(std::memory_order_acquire)) {
            // The worker is joined by the destructor should this give up.
            if (std::chrono::steady_clock::now() > deadline) throw BakeError("the atlas dilation was not done in time");
            co_await engine::NextFrame{};
        }
        // The join is short, as the worker has already delivered its result. It leaves the thread
        // object empty, which a later assignment needs: assigning over a joinable thread ends the
        // process.
        if (self->dilation_.joinable()) self->dilation_.join();
        // If the worker delivered no pixels, the atlas goes on undilated.
        if (self->dilatedPixels_) self->diffuseAtlas_->SetPixels32(*self->dilatedPixels_);
    }
    // One wait here and four in the loop (i_ is 1 to 4, and 5 ends it) make five frames before the
    // unload; one more follows it.
    self->i_ = 0;
    co_await engine::NextFrame{};
    while (++self->i_ < 5) co_await engine::NextFrame{};
    // Nothing collects garbage here; the engine's unreferenced assets are what can go.
    engine::Assets::UnloadUnusedAssets();
    co_await engine::NextFrame{};
    self->CombineSkinning(self->diffuseAtlas_, self->normalAtlas_);
}

// Changes the meshes themselves, so a second call on the same meshes would scale coordinates that
// are already scaled. Items without a mesh or without a region are left as they are.
void BakeCharacter::CalculateUVs(std::span<TextureItem> textureItems) {
    PositionAtlas().GetAtlasCoords(textureItems);
    std::set<engine::Mesh*> mapped;
    for (TextureItem& item : textureItems) {
        // A mesh two items share is mapped once.
        if (!item.mesh || !item.rect || !mapped.insert(item.mesh).second) continue;
        // For a shared mesh the first item's region wins, and later items using that mesh show the
        // same region.
        item.mesh->SetUv(TextureBakingUtilities::ScaleUVsByRect(item.mesh->Uv(), *item.rect));
    }
}

// Despite its name, boneOffset counts vertices: with an offset of 100, vertex 3 goes to slot 103.
// An index outside either table is ignored without an error. The mapping must already hold the
// bones of this mesh.
void BakeCharacter::ReMapBonesWeights(std::span<const engine::BoneWeight> cachedWeightTable, std::size_t index,
                                      const std::map<std::string, int>& boneMapping, std::span<const std::string> cachedBones,
                                      std::vector<engine::BoneWeight>& totalBoneWeight, std::size_t boneOffset) {
    if (index >= cachedWeightTable.size() || boneOffset + index >= totalBoneWeight.size()) return;
    totalBoneWeight[boneOffset + index] = MeshBakingUtilities::RecalculateBoneIndexes(cachedWeightTable[index], boneMapping, cachedBones);
}

// Order is essential here: texture coordinates are remapped before the meshes are merged and
// written, and everything is serialized before the avatar is destroyed.
void BakeCharacter::CombineSkinning(std::shared_ptr<engine::Texture2D> diffuseAtlas, std::shared_ptr<engine::Texture2D> normalAtlas) {
    IBakeableCharacter& c = Character();
    engine::Object* avatar = avatar_.Get();
    auto* meta = avatar ? avatar->GetComponent<CharacterAvatarMeta>() : nullptr;
    // Every link of the chain may be missing, and each case ends in the one error below.
    engine::Transform* root = meta && meta->Bones ? meta->Bones->GetItem(RootBone).Get() : nullptr;
    if (!root) throw BakeError(std::string("the avatar has no root bone ") + RootBone);
    const engine::Matrix4x4 rootMatrix = root->LocalToWorldMatrix();

    std::vector<TextureItem> kept;
    std::vector<engine::SkinnedMeshRenderer*> toMerge;
    engine::Mesh* headMesh = nullptr;
    std::vector<std::string> headBones;
    std::size_t vertexTotal = 0;
    for (CharacterParts part : BakedParts()) {
        for (const BakeItemInfo& info : parts[part]) {
            // Same part order and same null-mesh filter as in Run. The regions are worked out a
            // second time from this list, and they have to agree with where the atlas was drawn.
            if (!info.mesh) continue;
            TextureItem item;
            item.part = part;
            item.ParentGO = info.parentGO;
            item.mesh = info.mesh;
            item.material = info.material;
            kept.push_back(std::move(item));
        }
        // The part's renderer, once: the same renderer merged twice would double its geometry.
        engine::SkinnedMeshRenderer* renderer = parts[part].empty() ? nullptr : c.GetItemComponent(part);
        if (!renderer) continue;
        // The head stays out of the merge. Its mesh and bone names are collected here for a block
        // of their own.
        if (part == CharacterParts::Head) {
            headMesh = renderer->SharedMesh();
            for (engine::Transform* bone : renderer->Bones()) {
                if (bone) headBones.push_back(bone->Name());
            }
            continue;
        }
        toMerge.push_back(renderer);
        // This counts disabled renderers too, although the merge skips them, so the total is an
        // upper bound that is trimmed later.
        if (renderer->SharedMesh()) vertexTotal += static_cast<std::size_t>(renderer->SharedMesh()->VertexCount());
    }
    CalculateUVs(kept);

    std::vector<engine::Transform*> totalBones;
    std::vector<engine::Matrix4x4> bindPoses;
    std::vector<engine::BoneWeight> weights(vertexTotal);
    std::map<std::string, int> mapping;
    std::vector<MeshBakingUtilities::MeshInstance> instances;
    std::set<engine::Transform*> taken;
    std::size_t offset = 0;
    const auto& outputBindPoses = c.outputBindPoses();
    for (engine::SkinnedMeshRenderer* renderer : toMerge) {
        const engine::Mesh* mesh = renderer->SharedMesh();
        if (!renderer->Enabled() || !mesh) continue;
        // The order of instances fixes the vertex order of the combined mesh, and the weights
        // below are filled in the same order.
        instances.push_back({mesh, rootMatrix * renderer->GetObject().GetTransform().LocalToWorldMatrix()});
        const std::vector<engine::Transform*> bones = renderer->Bones();
        std::vector<std::string> names;
        for (engine::Transform* bone : bones) {
            // A null bone still adds an empty name, because the mesh's weights refer to bones by
            // position in this list.
            names.push_back(bone ? bone->Name() : std::string());
            // Bones shared by several renderers get one index. With bones A, B in the first and B,
            // C in the second, A is 0, B stays 1 and C becomes 2. The bone and its bind pose are
            // appended together, so both lists keep the same positions.
            if (!bone || !taken.insert(bone).second) continue;
            const auto pose = outputBindPoses.find(bone->Name());
            if (pose == outputBindPoses.end()) throw BakeError("no bind pose for the bone " + bone->Name());
            mapping[bone->Name()] = static_cast<int>(totalBones.size());
            totalBones.push_back(bone);
            bindPoses.push_back(pose->second);
        }
        const std::vector<engine::BoneWeight>& table = mesh->BoneWeights();
        for (std::size_t v = 0; v < table.size(); ++v) ReMapBonesWeights(table, v, mapping, names, weights, offset);
        // Moves on by the number of weights: after a mesh with 100, the next one starts at slot
        // 100. This lines up with the combined vertices only when every merged mesh has one weight
        // per vertex.
        offset += table.size();
        avatar->GetScene().Destroy(&renderer->GetObject());
    }

    std::unique_ptr<engine::Mesh> combined = MeshBakingUtilities::Combine(instances);
    if (combined) {
        combined->SetBindposes(bindPoses);
        // Sized by what was combined: renderers skipped above left no vertices.
        weights.resize(static_cast<std::size_t>(combined->VertexCount()));
        combined->SetBoneWeights(std::move(weights));
    }
    // Listed in index order, so the n-th name in the file belongs to bone index n in the weights.
    std::vector<std::string> boneNames;
    for (engine::Transform* bone : totalBones) boneNames.push_back(bone->Name());
    std::shared_ptr<QCDFileFormat> file = SerializeData(diffuseAtlas.get(), normalAtlas.get(), boneNames, headBones, combined.get(), headMesh);

    combined.reset();
    avatar->GetScene().Destroy(avatar);
    // The atlases are applied only now, after SerializeData has encoded them.
    for (std::shared_ptr<engine::Texture2D>* atlas : {&diffuseAtlas, &normalAtlas}) {
        if (*atlas) (*atlas)->Apply(false, true);
    }
    diffuseAtlas_.reset();
    normalAtlas_.reset();
    if (finished_) {
        // The callback is moved to a local and called last, when the avatar and the atlas members
        // have already been given up.
        Finished done = std::move(finished_);
        done(std::move(file));
    }
}

std::shared_ptr<QCDFileFormat> BakeCharacter::SerializeData(const engine::Texture2D* diffuseAtlas, const engine::Texture2D* normalAtlas,
                                                            const std::vector<std::string>& totalBones,
                                                            const std::vector<std::string>& headBones, const engine::Mesh* combinedMesh,
                                                            const engine::Mesh* headMesh) {
    auto file = std::make_shared<QCDFileFormat>();
    SerializeMesh(QCDdataType::CGeo, QCDdataParts::CombinedGeo, combinedMesh, Joined(totalBones), *file);
    // Making the colours opaque edits a mesh in place, so it is done on a duplicate and the
    // character's own head mesh keeps its colours.
    std::unique_ptr<engine::Mesh> head = MeshBakingUtilities::Duplicate(headMesh);
    if (head) MeshBakingUtilities::MakeColoursOpaque(*head);
    SerializeMesh(QCDdataType::Head, QCDdataParts::Head, head.get(), Joined(headBones), *file);
    SerializeAtlas(QCDdataType::DAtl, QCDdataParts::DiffuseAtlas, diffuseAtlas, *file);
    SerializeAtlas(QCDdataType::NAtl, QCDdataParts::NormalAtlas, normalAtlas, *file);
    SerializeStaticPart(QCDdataParts::Eyes, *file);
    SerializeStaticPart(QCDdataParts::Gums, *file);
    SerializeStaticPart(QCDdataParts::Accessories, *file);
    SerializeFacialHair(*file);
    return file;
}

// The head block has three elements, with the bone placements ahead of the mesh and the bone
// names; the combined mesh's block has just the last two.
void BakeCharacter::SerializeMesh(QCDdataType type, QCDdataParts chunk, const engine::Mesh* mesh, const std::string& bones,
                                  QCDFileFormat& file) {
    auto block = std::make_shared<Block>();
    if (type == QCDdataType::Head) block->AddElement(CalculateHeadBonePlacements());
    block->AddElement(std::make_shared<Element>(type, MeshBakingUtilities::WriteMesh(mesh, true, true)));
    block->AddElement(std::make_shared<Element>(QCDdataType::SBns, bones));
    file.AddItem(chunk, block);
}

void BakeCharacter::SerializeAtlas(QCDdataType type, QCDdataParts chunk, const engine::Texture2D* texture, QCDFileFormat& file) {
    auto block = std::make_shared<Block>();
    // Without a texture the chunk is still added, with no elements in it.
    if (texture) block->AddElement(std::make_shared<Element>(type, texture->EncodeToPNG()));
    file.AddItem(chunk, block);
}

// Any chunk other than Eyes and Gums is treated as Accessories, so a new static part needs its own
// case here.
void BakeCharacter::SerializeStaticPart(QCDdataParts chunk, QCDFileFormat& file) {
    const CharacterParts part = chunk == QCDdataParts::Eyes ? CharacterParts::Eyes
                                : chunk == QCDdataParts::Gums ? CharacterParts::Gums
                                                              : CharacterParts::Accessories;
    const auto list = parts.find(part);
    // A part with no items adds no chunk at all, whereas one whose items are all skipped below
    // adds an empty block.
    if (list == parts.end() || list->second.empty()) return;
    auto block = std::make_shared<Block>();
    for (const BakeItemInfo& info : list->second) {
        engine::Object* object = info.parentGO.Get();
        auto* attach = object ? object->GetComponent<AttachItemMeta>() : nullptr;
        // The bone name is what ties a static mesh to the skeleton, so an item without one is not
        // written.
        if (!attach || attach->Bone.empty()) continue;
        auto element = std::make_shared<Element>(info.elementType, MeshBakingUtilities::WriteMesh(info.mesh, true, false));
        element->AddSubElement(std::make_shared<Element>(part == CharacterParts::Accessories ? QCDdataType::Accr : QCDdataType::AtPo,
                                                         attach->Bone));
        block->AddElement(element);
    }
    file.AddItem(chunk, block);
}

// Joints of all facial hair items go into one flat block, one element per joint: a 4-byte attached
// ID with the 12-byte position beneath it. The block is added even when there are no joints.
void BakeCharacter::SerializeFacialHair(QCDFileFormat& file) {
    auto block = std::make_shared<Block>();
    IBakeableCharacter& c = Character();
    for (const BakeItemInfo& info : parts[CharacterParts::Facialhair]) {
        for (const BakeAttachJoint& joint : c.GetAttachJoints(info)) {
            auto element = std::make_shared<Element>(QCDdataType::VxID, Int32(joint.attachedID));
            element->AddSubElement(std::make_shared<Element>(QCDdataType::Vec3, Vector3to32bit(joint.Position)));
            block->AddElement(element);
        }
    }
    file.AddItem(QCDdataParts::FacialHair, block);
}

// Positions are written here as JSON numbers with all four components, not as the scaled integers
// used for facial hair. Null entries are skipped, and a head without placements gives an empty
// array.
QCDFileFormat::ElementPtr BakeCharacter::CalculateHeadBonePlacements() {
    engine::Json out = engine::Json::array();
    for (const BonePlacementMeta* p : Character().GetItemSubComponents(CharacterParts::Head)) {
        if (!p) continue;
        out.push_back({{"Bones", p->Bones},
                       {"LocalPosition", {{"x", p->LocalPosition.x}, {"y", p->LocalPosition.y}, {"z", p->LocalPosition.z}, {"w", p->LocalPosition.w}}}});
    }
    return std::make_shared<Element>(QCDdataType::HBPM, out.dump(2));
}

} // namespace qv
