#pragma once
// One bake of a live character into a character data file object: every part's texture rendered
// into one 1024 x 1024 atlas (masked and dilated), the skinned body parts other than the head
// combined into one mesh with atlas texture coordinates, and the head, the static parts and the
// facial hair's attach joints stored beside them. The caller steps StartBake once per frame until
// it ends and keeps this object alive until then; `finished` has been called by the end. Main
// thread, but for the dilation worker.
#include "characters/baking/IBakeableCharacter.h"
#include "characters/baking/TextureItem.h"
#include "characters/data/QCDFileFormat.h"
#include "characters/mesh/MeshBakingUtilities.h"
#include "engine/Color.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace engine {
class Texture2D;
}

namespace qv {

class IFileWrapper;
class OffscreenTextureBaker;

// A bake that cannot go on (the character went away, or its skeleton lacks its root bone).
class BakeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BakeCharacter {
public:
    static constexpr int BAKE_WIDTH = 1024;
    static constexpr int BAKE_HEIGHT = 1024;
    static constexpr const char* RootBone = "Mid_Root_Jnt_00";
    // The baked parts in bake order.
    static const std::vector<CharacterParts>& BakedParts();

    using Finished = std::function<void(std::shared_ptr<QCDFileFormat>)>;

    // character: a component implementing the interface; avatar: the skeleton's object (with its
    // CharacterAvatarMeta).
    BakeCharacter(IBakeableCharacter& character, engine::Object& avatar, IFileWrapper* fileWrapper, Finished finished);
    // Waits for a dilation still running.
    ~BakeCharacter();
    BakeCharacter(const BakeCharacter&) = delete;
    BakeCharacter& operator=(const BakeCharacter&) = delete;

    engine::Routine StartBake();
    void CombineSkinning(std::shared_ptr<engine::Texture2D> diffuseAtlas, std::shared_ptr<engine::Texture2D> normalAtlas);
    // Lays the items out and maps each item mesh's texture coordinates into its region.
    static void CalculateUVs(std::span<TextureItem> textureItems);
    // The vertex's weight with its bone indices renamed into the combined bones, at boneOffset + index.
    static void ReMapBonesWeights(std::span<const engine::BoneWeight> cachedWeightTable, std::size_t index,
                                  const std::map<std::string, int>& boneMapping, std::span<const std::string> cachedBones,
                                  std::vector<engine::BoneWeight>& totalBoneWeight, std::size_t boneOffset);
    std::shared_ptr<QCDFileFormat> SerializeData(const engine::Texture2D* diffuseAtlas, const engine::Texture2D* normalAtlas,
                                                 const std::vector<std::string>& totalBones, const std::vector<std::string>& headBones,
                                                 const engine::Mesh* combinedMesh, const engine::Mesh* headMesh);

    engine::Ref<IBakeableCharacter> character;
    std::map<CharacterParts, std::vector<BakeItemInfo>> parts;
    IFileWrapper* fileWrapper;

private:
    static engine::Routine Run(BakeCharacter* self);
    IBakeableCharacter& Character() const;
    void SerializeMesh(QCDdataType type, QCDdataParts chunk, const engine::Mesh* mesh, const std::string& bones, QCDFileFormat& file);
    static void SerializeAtlas(QCDdataType type, QCDdataParts chunk, const engine::Texture2D* texture, QCDFileFormat& file);
    void SerializeStaticPart(QCDdataParts chunk, QCDFileFormat& file);
    void SerializeFacialHair(QCDFileFormat& file);
    QCDFileFormat::ElementPtr CalculateHeadBonePlacements();

    engine::Ref<engine::Object> avatar_;
    Finished finished_;
    bool bakingDiffuse_ = false;
    bool bakingNormal_ = false;
    std::shared_ptr<engine::Texture2D> diffuseAtlas_;
    std::shared_ptr<engine::Texture2D> normalAtlas_;
    std::optional<std::vector<engine::Color32>> dilatedPixels_;
    std::atomic<bool> isDoneDilating_{false};
    engine::Ref<OffscreenTextureBaker> baker_;
    std::thread dilation_;
    int i_ = 0;
};

} // namespace qv
