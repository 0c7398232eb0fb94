#pragma once
// A built-in character as a content file: a skeleton of the application's joint names, a body and a
// head of simple solids skinned to it (eyes on the eyeball joints, the chin on the jaw, the mouth
// blend shapes the lip-sync channels drive), textured materials, an animator and the actor meta.
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Json.h"
#include "engine/Mesh.h"
#include "engine/Vector3.h"
#include "tools/qcf/QcfWriter.h"

namespace qv::tools {

struct ActorLook {
    std::string id;           // content id, also the root object's name
    std::string displayName;
    std::string gender;       // "female" or "male"
    bool extra = false;
    std::string voice;        // voice content id (characters)
    float height = 1.0f;      // scale of the whole figure
    float build = 1.0f;       // width of shoulders and hips
    bool skirt = false;
    bool longHair = false;
    bool longSleeves = true;
    engine::Color skin, hair, shirt, trousers, shoes, lips, iris;
};

// The joints, parents first; index i is bone i of both meshes.
const std::vector<std::string>& HumanoidBoneNames();

// A joint of the figure at height 1: its parent's index (-1 for none), world position and world
// bind rotation in degrees.
struct HumanoidJoint {
    std::string name;
    int parent = -1;
    engine::Vector3 position;
    engine::Vector3 euler;
};
const std::vector<HumanoidJoint>& HumanoidJoints();
// The joints as a look's figure places them (its height and build).
std::vector<HumanoidJoint> HumanoidJointsFor(const ActorLook& look);
// A joint's path below the actor's main object (where its animator is), "/"-separated.
std::string HumanoidBonePath(const std::string& bone);

Bytes HumanoidActorFile(const ActorLook& look);

// The skinned body and head of a look (bone i is HumanoidBoneNames()[i]), and the body's texture as
// RGBA rows from the bottom.
struct HumanoidParts {
    engine::Mesh body;
    engine::Mesh head;
    int textureWidth = 0;
    int textureHeight = 0;
    std::vector<std::uint8_t> bodyTexture;
};
HumanoidParts HumanoidActorParts(const ActorLook& look);

// The actor meta "Data" of a look.
engine::Json HumanoidActorMeta(const ActorLook& look);

} // namespace qv::tools
