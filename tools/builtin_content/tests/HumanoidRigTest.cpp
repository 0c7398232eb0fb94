// The built-in characters' humanoid rig: its skeleton is the figure's joints (names, parents, rest
// offsets and turns), so clips made for the figure can be played on another rig from it.
#include "tools/builtin_content/HumanoidActor.h"

#include "engine/Avatar.h"
#include "engine/Quaternion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace qv::tools {
namespace {

TEST(BuiltinHumanoidRig, TheSkeletonIsTheFiguresJointsAtRest) {
    std::ifstream in(std::string(QV_BUILTIN_RESOURCES) + "/Avatars/QuorvaneHumanoid.json");
    std::stringstream text;
    text << in.rdbuf();
    const auto rig = engine::Avatar::FromJson(engine::Json::parse(text.str()));
    ASSERT_TRUE(rig && rig->IsValid());
    const auto& joints = HumanoidJoints();
    const auto& skeleton = rig->Description().skeleton;
    ASSERT_EQ(skeleton.size(), joints.size());
    for (std::size_t i = 0; i < joints.size(); ++i) {
        const HumanoidJoint& j = joints[i];
        const engine::SkeletonBone& b = skeleton[i];
        SCOPED_TRACE(j.name);
        EXPECT_EQ(b.name, j.name);
        const HumanoidJoint* parent = j.parent >= 0 ? &joints[static_cast<std::size_t>(j.parent)] : nullptr;
        EXPECT_EQ(b.parentName, parent ? parent->name : "");
        const engine::Quaternion parentTurn = parent ? engine::Quaternion::Euler(parent->euler) : engine::Quaternion::Identity();
        const engine::Vector3 offset = engine::Quaternion::Inverse(parentTurn) * (parent ? j.position - parent->position : j.position);
        EXPECT_NEAR((b.position - offset).Magnitude(), 0.0f, 1e-5f);
        EXPECT_TRUE(b.rotation == engine::Quaternion::Inverse(parentTurn) * engine::Quaternion::Euler(j.euler));
    }
    // Every human bone the rig maps is a bone of its skeleton.
    for (int h = 0; h < engine::HumanTrait::BoneCount; ++h) {
        const std::string& name = rig->BoneName(static_cast<engine::HumanBodyBones>(h));
        if (name.empty()) continue;
        EXPECT_TRUE(std::any_of(skeleton.begin(), skeleton.end(), [&](const engine::SkeletonBone& b) { return b.name == name; })) << name;
    }
}

} // namespace
} // namespace qv::tools
