#pragma once
// Rebuilds the head chunk of a baked character file of an old version from the character's head
// item and the default skeleton item of its gender, and rewrites the file as a current baked file.
// One object per repair; main thread only, the whole repair within Execute.
#include "characters/data/CharacterReference.h"
#include "characters/data/QCDFileFormat.h"
#include "engine/Matrix4x4.h"
#include "engine/Quaternion.h"
#include "engine/Ref.h"

#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
class Mesh;
class Object;
class SkinnedMeshRenderer;
class Transform;
} // namespace engine

namespace qv {

class BonePlacementMeta;
class CCItem;
class CharacterItemManager;
class IFileWrapper;

// A repair that cannot go on: a missing item, skeleton, root bone or bind pose.
class HeadRepairError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FixOldCharacterHeadMesh {
public:
    static constexpr const char* kRootBone = "Mid_Root_Jnt_00";

    // Over the installed creator catalogue, or the one given.
    FixOldCharacterHeadMesh();
    explicit FixOldCharacterHeadMesh(CharacterItemManager* catalogue);

    // True once the file was rewritten with its new head chunk (qcdFile then holds every chunk and
    // counts as loaded); false, file untouched, when its baked data cannot be loaded. Anything
    // else that fails throws (HeadRepairError, or the writer's error).
    bool Execute(const CharacterReference& characterTemplate, QCDFileFormat& qcdFile, IFileWrapper* fileWrapper);

    void CalculateBindposesAndBones(engine::Object* skeleton);
    void UpdateBindposes(std::span<BonePlacementMeta* const> placements);
    // Binds the head mesh to the skeleton's bones named by the head item; renderer may be null.
    void FindingHeadBoundbones(engine::Object* head, engine::SkinnedMeshRenderer* renderer, engine::Mesh& headMesh);
    // The placements as the head chunk stores them: indented JSON.
    static std::string BonePlacementsJson(std::span<BonePlacementMeta* const> placements);

    std::map<std::string, engine::Matrix4x4> bindPoses;
    std::map<std::string, engine::Ref<engine::Transform>> bones;
    std::map<std::string, engine::Quaternion> initialRotations;
    engine::Ref<engine::Transform> rootJoint;
    std::vector<std::string> boundPoses;

private:
    CharacterItemManager* catalogue_;
};

} // namespace qv
