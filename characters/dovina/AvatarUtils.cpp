/*
 * Maps bone names of the avatar model to the engine's human bone names and uses that map to
 * describe a transform tree as a humanoid. CreateHumanDescription sets the fixed muscle values,
 * then AddTree walks the hierarchy and fills the skeleton and human lists together. The map is
 * built at its first use and shared by later calls.
 */
#include "characters/dovina/AvatarUtils.h"

#include "engine/Object.h"
#include "engine/Transform.h"

namespace qv {
namespace {

std::map<std::string, std::string> MakeTable() {
    std::map<std::string, std::string> table = {
        {"chest", "Chest"},           {"head", "Head"},                 {"hips", "Hips"},
        {"neck", "Neck"},             {"spine", "Spine"},               {"chestUpper", "UpperChest"},
        {"foot_L", "LeftFoot"},       {"hand_L", "LeftHand"},           {"lowerArm_L", "LeftLowerArm"},
        {"lowerLeg_L", "LeftLowerLeg"}, {"shoulder_L", "LeftShoulder"}, {"toes_L", "LeftToes"},
        {"upperArm_L", "LeftUpperArm"}, {"upperLeg_L", "LeftUpperLeg"}, {"foot_R", "RightFoot"},
        {"hand_R", "RightHand"},      {"lowerArm_R", "RightLowerArm"},  {"lowerReg_R", "RightLowerLeg"},
        {"shoulder_R", "RightShoulder"}, {"toes_R", "RightToes"},       {"upperArm_R", "RightUpperArm"},
        {"upperReg_R", "RightUpperLeg"},
    };
    const std::pair<const char*, const char*> fingers[] = {
        {"index", "Index"}, {"little", "Little"}, {"middle", "Middle"}, {"ring", "Ring"}, {"thumb", "Thumb"}};
    const std::pair<const char*, const char*> joints[] = {{"Dis", "Distal"}, {"Int", "Intermediate"}, {"Pro", "Proximal"}};
    const std::pair<const char*, const char*> sides[] = {{"_L", "Left"}, {"_R", "Right"}};
    // Adds 5 x 3 x 2 = 30 finger entries to the 22 above. For example "index" + "Dis" + "_L" maps
    // to "Left Index Distal", with spaces, unlike body names such as "LeftFoot".
    for (const auto& [finger, fingerName] : fingers) {
        for (const auto& [joint, jointName] : joints) {
            for (const auto& [side, sideName] : sides) {
                table[std::string(finger) + joint + side] = std::string(sideName) + " " + fingerName + " " + jointName;
            }
        }
    }
    return table;
}

// Goes depth first and records a parent before its children. Unmatched transforms still enter the
// skeleton list; matching is exact and case-sensitive, so a renamed bone drops out of the human
// list without an error.
void AddTree(engine::Transform& t, engine::HumanDescription& d) {
    const std::string& name = t.GetObject().Name();
    d.skeleton.push_back({name, t.LocalPosition(), t.LocalRotation(), t.LocalScale()});
    const auto& table = AvatarUtils::HumanSkeletonNames();
    if (auto it = table.find(name); it != table.end()) d.human.push_back({it->second, name});
    for (engine::Transform* child : t.Children()) AddTree(*child, d);
}

} // namespace

const std::map<std::string, std::string>& AvatarUtils::HumanSkeletonNames() {
    // A function-local static is initialized once, even with concurrent first calls, so the
    // returned reference stays valid.
    static const std::map<std::string, std::string> table = MakeTable();
    return table;
}

engine::HumanDescription AvatarUtils::CreateHumanDescription(engine::Transform& root) {
    engine::HumanDescription d;
    d.armStretch = 0.05f;
    d.legStretch = 0.05f;
    d.feetSpacing = 0.0f;
    d.hasTranslationDoF = false;
    d.upperArmTwist = d.lowerArmTwist = d.upperLegTwist = d.lowerLegTwist = 0.5f;
    AddTree(root, d);
    return d;
}

} // namespace qv
