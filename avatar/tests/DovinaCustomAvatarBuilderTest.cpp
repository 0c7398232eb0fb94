/*
 * Checks how the builder's default human description, its rigs and its generated script behave
 * against a synthetic body built in a real scene. The default description comes from a static
 * call, and several tests compare it with the body's bone list, its world-space stance and literal
 * values. The rig tests hand a fake context to EnsureAvatar, which reads template positions from
 * it, makes its change through the context's scope and leaves the result on the animator, where
 * the tests read it back. Throughout, row 0 of the skeleton stands for the model's root, so body
 * bone i is found in row i + 1.
 */
#include "avatar/motion/DovinaCustomAvatarBuilder.h"
#include "avatar/context/IDovinaHumanoidContext.h"

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"

#include <gtest/gtest.h>

#include <charconv>
#include <regex>
#include <sstream>
#include <unordered_map>

namespace qv {
namespace {

using Builder = DovinaCustomAvatarBuilder;
using engine::Quaternion;
using engine::Vector3;

// The synthetic base body as the base model's template, a live copy with an animator, and a scope
// that counts its uses.
class Context : public IDovinaHumanoidContext {
public:
    // The raw pointers below refer to objects created in this scene, and nothing here deletes
    // them.
    engine::Scene scene;
    engine::Object* templateRoot = nullptr;
    engine::Object* live = nullptr;
    engine::Animator* animator = nullptr;
    // Filled from the template copy only. Removing an entry makes the context report that bone as
    // absent while its object stays in the scene.
    std::unordered_map<std::string, engine::Transform*> templateBones;
    std::shared_ptr<const engine::Avatar> baseAvatar;
    // Goes up by one for each KeepAnimationState call, so a test can tell a rig change from a call
    // that changed nothing.
    int scopes = 0;

    Context() {
        // Template and live copy are built from the same body and table, so their bones have equal
        // names and local poses; only the hierarchy they hang in tells them apart.
        const SyntheticDovinaBody body = SyntheticDovinaBody::Make();
        const engine::HumanDescription reference = Builder::CreateDefaultHumanDescription();
        templateRoot = Build("DovinaBaseModel", body, reference, &templateBones);
        live = Build("Dovina Context", body, reference, nullptr);
        animator = live->AddComponent<engine::Animator>();
        baseAvatar = engine::Avatar::BuildHumanAvatar("DovinaBaseModelAvatar", reference);
        // The animator starts on the very avatar that BaseModelAvatar returns, which is the state
        // in which a call without deformations has nothing to do.
        animator->SetAvatar(baseAvatar);
    }

    // Makes one object per body bone under a new root. A parent must come before its children in
    // the body's list, since it is looked up among the transforms made so far; a negative parent
    // index means the root. Pass null for bones when the name lookup isn't needed.
    engine::Object* Build(const std::string& name, const SyntheticDovinaBody& body, const engine::HumanDescription& reference,
                          std::unordered_map<std::string, engine::Transform*>* bones) {
        engine::Object* root = scene.CreateObject(name);
        std::vector<engine::Transform*> made;
        for (std::size_t i = 0; i < body.boneNames.size(); ++i) {
            const int parent = body.boneParents[i];
            engine::Transform* p = parent < 0 ? &root->GetTransform() : made[static_cast<std::size_t>(parent)];
            engine::Transform& t = scene.CreateObject(body.boneNames[i], p)->GetTransform();
            // Off the table a little, so the rig's positions show where they came from.
            const engine::SkeletonBone& row = reference.skeleton[i + 1];
            // The x offset grows with the bone's index: hips, index 1, stands at x 0.001 where the
            // table says 0. A rig built from the table alone would therefore differ from one that
            // reads the template.
            t.SetLocalPosition(row.position + Vector3{0.001f * static_cast<float>(i), 0, 0});
            t.SetLocalRotation(row.rotation);
            made.push_back(&t);
            if (bones) (*bones)[body.boneNames[i]] = &t;
        }
        return root;
    }

    engine::Animator* AnimationComponent() const override { return animator; }
    // This name reappears as the name of row 0 in a dynamic rig.
    std::string BaseModelName() const override { return templateRoot->Name(); }
    // An unknown bone gives nullopt rather than a zero position, so the builder can tell a bone
    // that is absent from one that sits at its parent's origin.
    std::optional<Vector3> BaseModelBoneLocalPosition(std::string_view boneName) const override {
        auto it = templateBones.find(std::string(boneName));
        if (it == templateBones.end()) return std::nullopt;
        return it->second->LocalPosition();
    }
    // Hands out shared ownership, which lets a test see from the use count whether the animator
    // got this avatar or a copy.
    std::shared_ptr<const engine::Avatar> BaseModelAvatar() const override { return baseAvatar; }
    void KeepAnimationState(const std::function<void()>& change) override {
        ++scopes;
        // Runs the change before returning, so the new rig is on the animator as soon as
        // EnsureAvatar is done.
        change();
    }
    // Searches the rig the animator holds at the time of the call, so results follow each
    // EnsureAvatar. A missing bone throws and fails the test instead of yielding a default row
    // that might happen to match.
    const engine::SkeletonBone& RigBone(const std::string& name) const {
        for (const auto& b : animator->GetAvatar()->Description().skeleton) {
            if (b.name == name) return b;
        }
        throw std::runtime_error("no bone " + name);
    }
};

// EXPECT_FLOAT_EQ allows a difference of four float steps per component, enough for rounding in a
// sum but not for a wrong digit in the table.
void ExpectVector(const Vector3& a, const Vector3& b) {
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(a.z, b.z);
}

TEST(DovinaCustomAvatarBuilder, TheDefaultDescriptionPairsTheBonesAndHoldsTheReferenceSkeleton) {
    const engine::HumanDescription d = Builder::CreateDefaultHumanDescription();
    // Must be an ASSERT: the fixed indices below, up to 54, would read past the end of a shorter
    // list.
    ASSERT_EQ(d.human.size(), 55u);
    EXPECT_EQ(d.human[0].humanName, "Hips");
    EXPECT_EQ(d.human[0].boneName, "hips");
    EXPECT_EQ(d.human[2].boneName, "upperReg_R");
    EXPECT_EQ(d.human[4].boneName, "lowerReg_R");
    EXPECT_EQ(d.human[23].humanName, "Jaw");
    EXPECT_EQ(d.human[23].boneName, "mouth");
    EXPECT_EQ(d.human[28].humanName, "Left Index Intermediate");
    EXPECT_EQ(d.human[29].humanName, "Left Index Distal");
    EXPECT_EQ(d.human[54].humanName, "UpperChest");
    EXPECT_EQ(d.human[54].boneName, "chestUpper");
    // Each pair in the engine's human bone order, every body bone in the skeleton.
    for (std::size_t i = 0; i < d.human.size(); ++i) {
        EXPECT_EQ(engine::HumanTrait::BoneName(static_cast<engine::HumanBodyBones>(i)), d.human[i].humanName);
        EXPECT_TRUE(std::any_of(d.skeleton.begin(), d.skeleton.end(), [&](const auto& b) { return b.name == d.human[i].boneName; }))
            << d.human[i].boneName;
    }

    // 105 body bones plus the root row.
    ASSERT_EQ(d.skeleton.size(), 106u);
    // In the table the root row has no name and a zero scale; a dynamic rig has the model's name
    // and scale one there.
    EXPECT_EQ(d.skeleton[0].name, "");
    ExpectVector(d.skeleton[0].scale, {0, 0, 0});
    const SyntheticDovinaBody body = SyntheticDovinaBody::Make();
    ASSERT_EQ(body.boneNames.size(), 105u);
    for (std::size_t i = 0; i < body.boneNames.size(); ++i) EXPECT_EQ(d.skeleton[i + 1].name, body.boneNames[i]) << "the base body's order";

    // Sample rows with literal values; index counts skeleton rows, not body bones. Left and right
    // are written out separately because they aren't exact mirrors: the upper legs' y values,
    // 0.05081366 and 0.05081361, differ by about 13 float steps, more than ExpectVector lets
    // through.
    struct Telling {
        std::size_t index;
        const char* name;
        Vector3 position;
        Quaternion rotation;
    } rows[] = {
        {1, "body", {0, 0, 0}, {0, 0, 0, 1}},
        {2, "hips", {0, 0.5318578f, 0.004101729f}, {0.04217462f, 0.04217479f, -0.705848f, 0.705848f}},
        {7, "head", {-0.06953256f, 0, 0}, {-0.07501806f, -0.07501804f, 0.7031161f, 0.7031161f}},
        {8, "iScale_L", {-0.0374933f, 0.078622f, 0.0866821f}, {0, 0, 0, 1}},
        {9, "eye_L", {0, 0, -0.02744f}, {0, 0, 0, 1}},
        {12, "iScale_R", {0.0374933f, 0.078622f, 0.0866821f}, {1, 0, 0, 0}},
        {13, "eye_R", {0, 0, 0.02744f}, {0, 0, 0, 1}},
        {31, "hand_L", {-0.07175f, 0, 0}, {0, -0.08496963f, 0, 0.9963836f}},
        {82, "upperLeg_L", {0.006406494f, -0.05081366f, 0.002723932f}, {0.007267139f, 0, 0.9999737f, 0}},
        {93, "upperReg_R", {0.006406417f, 0.05081361f, 0.002723929f}, {0.9999737f, 0, -0.007267392f, 0}},
        {105, "hips_scale", {0, 0, 0}, {0, 0, 0, 1}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const engine::SkeletonBone& b = d.skeleton[r.index];
        EXPECT_EQ(b.name, r.name);
        ExpectVector(b.position, r.position);
        EXPECT_TRUE(Quaternion::ExactlyEquals(b.rotation, r.rotation));
        ExpectVector(b.scale, {1, 1, 1});
    }
    // Starts at 1 because the root row follows other rules, such as its zero scale.
    for (std::size_t i = 1; i < d.skeleton.size(); ++i) {
        const engine::SkeletonBone& b = d.skeleton[i];
        // The square root of a quaternion's dot product with itself is its length. The tolerance
        // is there because the stored components are rounded, so the length is rarely exactly 1.
        EXPECT_NEAR(std::sqrt(Quaternion::Dot(b.rotation, b.rotation)), 1.0f, 1e-5f) << b.name;
        // Bones ending in _scale must add no offset, turn or scale of their own, so they leave the
        // pose unchanged.
        if (!b.name.ends_with("_scale")) continue;
        ExpectVector(b.position, {0, 0, 0});
        EXPECT_TRUE(Quaternion::ExactlyEquals(b.rotation, Quaternion::Identity())) << b.name;
        ExpectVector(b.scale, {1, 1, 1});
    }
    EXPECT_EQ(d.upperArmTwist, 0.5f);
    EXPECT_EQ(d.lowerArmTwist, 0.5f);
    EXPECT_EQ(d.upperLegTwist, 0.5f);
    EXPECT_EQ(d.lowerLegTwist, 0.5f);
    EXPECT_EQ(d.armStretch, 0.05f);
    EXPECT_EQ(d.legStretch, 0.05f);
    EXPECT_EQ(d.feetSpacing, 0.0f);
    EXPECT_FALSE(d.hasTranslationDoF);

    // Emptying and editing one result must not show in the next: the later calls still give 55
    // pairs and the hips at their table position.
    engine::HumanDescription changed = Builder::CreateDefaultHumanDescription();
    changed.human.clear();
    changed.skeleton[2].position = {9, 9, 9};
    EXPECT_EQ(Builder::CreateDefaultHumanDescription().human.size(), 55u) << "every call makes new arrays";
    ExpectVector(Builder::CreateDefaultHumanDescription().skeleton[2].position, {0, 0.5318578f, 0.004101729f});
}

TEST(DovinaCustomAvatarBuilder, TheReferencePoseStandsTheSkeletonInsideTheSyntheticBody) {
    // The reference pose placed on the synthetic body's hierarchy, as its base model is made.
    const engine::HumanDescription d = Builder::CreateDefaultHumanDescription();
    const SyntheticDovinaBody body = SyntheticDovinaBody::Make();
    engine::Scene scene;
    engine::Object* root = scene.CreateObject("root");
    std::unordered_map<std::string, engine::Transform*> bones;
    std::vector<engine::Transform*> ordered;
    for (std::size_t i = 0; i < body.boneNames.size(); ++i) {
        const int parent = body.boneParents[i];
        engine::Object* bone = scene.CreateObject(body.boneNames[i], parent < 0 ? &root->GetTransform() : ordered[static_cast<std::size_t>(parent)]);
        bone->GetTransform().SetLocalPosition(d.skeleton[i + 1].position);
        bone->GetTransform().SetLocalRotation(d.skeleton[i + 1].rotation);
        ordered.push_back(&bone->GetTransform());
        bones[body.boneNames[i]] = &bone->GetTransform();
    }
    // World position, so each check covers the whole chain of parents above the bone. One wrong
    // rotation in a local row shifts everything below it. An unknown name throws.
    auto at = [&](const char* name) { return bones.at(name)->Position(); };
    // The body's mesh: legs and trunk to 0.85, the neck to 0.91, the head to its crown at 1.06.
    const struct {
        const char* bone;
        float low, high;
    } heights[] = {
        {"hips", 0.45f, 0.6f},   {"spine", 0.58f, 0.66f}, {"chest", 0.66f, 0.75f}, {"chestUpper", 0.75f, 0.83f}, {"neck", 0.83f, 0.88f},
        {"head", 0.88f, 0.95f},  {"eye_L", 0.95f, 1.05f}, {"eye_R", 0.95f, 1.05f}, {"mouth", 0.92f, 0.99f},   {"hand_L", 0.78f, 0.88f},
        {"hand_R", 0.78f, 0.88f},  {"lowerLeg_L", 0.2f, 0.35f}, {"lowerReg_R", 0.2f, 0.35f}, {"foot_L", 0.0f, 0.12f}, {"foot_R", 0.0f, 0.12f},
        {"toes_L", -0.01f, 0.05f}, {"toes_R", -0.01f, 0.05f},
    };
    // Both bounds are exclusive. The hips, for instance, stand at their row's own y of 0.5318578,
    // between 0.45 and 0.6, because the body row above them has no offset or turn.
    for (const auto& h : heights) {
        SCOPED_TRACE(h.bone);
        EXPECT_GT(at(h.bone).y, h.low);
        EXPECT_LT(at(h.bone).y, h.high);
    }
    // Straight up the middle, the face in front (+z), the left side at -x as on the built-in characters.
    for (const char* trunk : {"spine", "chest", "chestUpper", "neck", "head"}) {
        // Sideways the trunk must be centred almost exactly, while z gets a wider band, as the
        // table isn't flat there: the hips row already has z 0.0041.
        EXPECT_NEAR(at(trunk).x, 0.0f, 1e-4f) << trunk;
        EXPECT_NEAR(at(trunk).z, 0.0f, 0.01f) << trunk;
    }
    EXPECT_GT(at("eye_L").z, at("head").z + 0.02f);
    EXPECT_GT(at("nose").z, at("head").z + 0.05f);
    EXPECT_LT(at("eye_L").x, 0.0f);
    EXPECT_GT(at("eye_R").x, 0.0f);
    // The hand's own row has only -0.07175 in x, so passing -0.4 takes the arm bones above it
    // pointing outward too.
    EXPECT_LT(at("hand_L").x, -0.4f);
    EXPECT_GT(at("hand_R").x, 0.4f);
    EXPECT_LT(at("foot_L").x, 0.0f);
    EXPECT_GT(at("foot_R").x, 0.0f);
    EXPECT_GT(at("toes_L").z, at("foot_L").z);
    EXPECT_GT(at("toes_R").z, at("foot_R").z);
}

TEST(DovinaCustomAvatarBuilder, WithoutDeformationsTheBaseModelsRigIsUsed) {
    Context c;
    // A null list asks for the base model's rig. The return value tells whether the rig changed,
    // so this is false and the scope count stays 0.
    EXPECT_FALSE(Builder::EnsureAvatar(c, nullptr)) << "it has the base model's rig already";
    EXPECT_EQ(c.scopes, 0);
    EXPECT_EQ(c.animator->GetAvatar(), c.baseAvatar.get());

    // An empty list is not the same as null: it still asks for a dynamic rig, only one without
    // offsets.
    const std::vector<DovinaMetadata::DeformationItem> none;
    EXPECT_TRUE(Builder::EnsureAvatar(c, &none));
    // Read this pointer only before the next EnsureAvatar, which takes this rig off the animator.
    const engine::Avatar* dynamicRig = c.animator->GetAvatar();
    EXPECT_EQ(dynamicRig->Name(), "DOVINA Dynamic");
    EXPECT_TRUE(Builder::EnsureAvatar(c, nullptr)) << "a dynamic rig goes back to the base model's";
    EXPECT_EQ(c.animator->GetAvatar(), c.baseAvatar.get());
    EXPECT_EQ(c.scopes, 2) << "each change inside the animation-state scope";
    // The two owners are the context and the animator. A copied avatar would leave the count at 1.
    EXPECT_EQ(c.baseAvatar.use_count(), 2) << "the base rig is shared, not copied";
}

TEST(DovinaCustomAvatarBuilder, ADynamicRigTakesTheBaseBonesAndTheDeformationsOffsets) {
    Context c;
    std::vector<DovinaMetadata::DeformationItem> items(6);
    items[0].name = "hips";
    items[0].positionY = 0.1f;
    items[0].rotationX = 45.0f;  // rotations and scales of deformations are not the rig's business
    items[0].scaleX = 3.0f;
    // This entry and the next name no bone of the body. Their large offsets of 5 and 7 would stand
    // out if they leaked into one of the bones compared below.
    items[1].name = "@";
    items[1].positionX = 5.0f;
    items[2].name = "";
    items[2].positionX = 7.0f;
    items[3].name = "nose";
    items[3].positionZ = 0.5f;
    items[4].name = "nose";  // a repeated name: the last one counts
    items[4].positionZ = 0.02f;
    // An unknown bone neither fails the call nor adds a row: the skeleton must still have 106.
    items[5].name = "notABone";
    items[5].positionX = 1.0f;
    EXPECT_TRUE(Builder::EnsureAvatar(c, &items));
    // The rig and skeleton references belong to the current avatar, so their contents are checked
    // before the second EnsureAvatar replaces it.
    const engine::Avatar& rig = *c.animator->GetAvatar();
    EXPECT_EQ(rig.Name(), "DOVINA Dynamic");
    EXPECT_TRUE(rig.IsValid());
    const auto& skeleton = rig.Description().skeleton;
    ASSERT_EQ(skeleton.size(), 106u);
    EXPECT_EQ(skeleton[0].name, "DovinaBaseModel");
    ExpectVector(skeleton[0].scale, {1, 1, 1});
    const Vector3 hipsBase = c.templateBones.at("hips")->LocalPosition();
    // The offset is added to the template's position, not the table's: x stays 0.001 and y becomes
    // 0.5318578 + 0.1 = 0.6318578.
    ExpectVector(c.RigBone("hips").position, hipsBase + Vector3{0, 0.1f, 0});
    // Rotation and scale come from the table, so the item's 45 degrees and its scale of 3 must
    // leave no trace.
    EXPECT_TRUE(Quaternion::ExactlyEquals(c.RigBone("hips").rotation, Builder::CreateDefaultHumanDescription().skeleton[2].rotation));
    ExpectVector(c.RigBone("hips").scale, {1, 1, 1});
    // The offset must be 0.02, neither the first entry's 0.5 nor the sum 0.52.
    ExpectVector(c.RigBone("nose").position, c.templateBones.at("nose")->LocalPosition() + Vector3{0, 0, 0.02f});
    // Bones without a deformation take the template's position as it is, including a _scale bone,
    // whose table position is zero.
    for (const char* plain : {"spine", "hand_L", "upperReg_R", "hips_scale"}) {
        ExpectVector(c.RigBone(plain).position, c.templateBones.at(plain)->LocalPosition());
    }
    // With deformations every call builds anew and replaces the previous rig.
    const engine::Avatar* first = &rig;
    EXPECT_TRUE(Builder::EnsureAvatar(c, &items));
    EXPECT_NE(c.animator->GetAvatar(), first);
}

TEST(DovinaCustomAvatarBuilder, BonesTheTemplateLacksKeepTheTablesPositions) {
    Context c;
    // The context now answers nullopt for spine. Its template object stands 0.002 off the table in
    // x, being body bone 2, so the check below would fail if that position were still used.
    c.templateBones.erase("spine");
    const std::vector<DovinaMetadata::DeformationItem> none;
    ASSERT_TRUE(Builder::EnsureAvatar(c, &none));
    ExpectVector(c.RigBone("spine").position, Builder::CreateDefaultHumanDescription().skeleton[3].position);
}

TEST(DovinaCustomAvatarBuilder, TheFilmsBoneLookupsFindTheSyntheticAvatarsBonesThroughEitherRig) {
    Context c;
    const std::vector<DovinaMetadata::DeformationItem> none;
    // The base rig has to come first, since the context starts with it and the dynamic pass then
    // replaces it on the same animator.
    for (bool dynamic : {false, true}) {
        SCOPED_TRACE(dynamic ? "dynamic rig" : "base rig");
        if (dynamic) {
            ASSERT_TRUE(Builder::EnsureAvatar(c, &none));
        }
        for (int b = 0; b < engine::HumanTrait::BoneCount; ++b) {
            const auto bone = static_cast<engine::HumanBodyBones>(b);
            // Goes from human bone to transform through the current avatar, so it shows that each
            // rig's bone names match the live hierarchy.
            const engine::Transform* t = c.animator->GetBoneTransform(bone);
            ASSERT_NE(t, nullptr) << engine::HumanTrait::BoneName(bone);
            // The name table is indexed by the human bone's enum value. Name alone can't prove the
            // right object was found, because the template has bones of the same names; the parent
            // check settles that.
            EXPECT_EQ(t->Name(), Builder::HumanToBaseModelNames()[static_cast<std::size_t>(b)]);
            EXPECT_TRUE(t->IsChildOf(&c.live->GetTransform())) << "the live avatar's bone, not the template's";
        }
    }
}

TEST(DovinaCustomAvatarBuilder, TheSkeletonScriptRoundTripsItsValues) {
    const engine::HumanDescription d = Builder::CreateDefaultHumanDescription();
    const std::string script = Builder::GenerateSkeletonBoneScript(d.skeleton);
    std::istringstream lines(script);
    std::string line;
    std::getline(lines, line);
    // The header line carries the row count and is read off first, so the loop below sees only
    // rows.
    EXPECT_EQ(line, "std::vector<engine::SkeletonBone> skeleton(106);");
    // Group 1 is the row index, group 2 the name and groups 3 to 12 the ten numbers. The name may
    // be empty, as in row 0, but may not contain a quote, so escaping is checked separately at the
    // end.
    const std::regex row(R"re(skeleton\[(\d+)\] = \{"([^"]*)", \{(.+)f, (.+)f, (.+)f\}, \{(.+)f, (.+)f, (.+)f, (.+)f\}, \{(.+)f, (.+)f, (.+)f\}\};)re");
    std::size_t count = 0;
    auto number = [](const std::string& text) {
        float v = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole text must be consumed; otherwise a number followed by stray characters would
        // pass on its leading part.
        EXPECT_EQ(r.ptr, text.data() + text.size()) << text;
        // C++ accepts 0.0f and 1e-05f but not 0f, so the text needs a point or an exponent before
        // its suffix.
        EXPECT_NE(text.find_first_of(".e"), std::string::npos) << "a float literal: " << text;
        return v;
    };
    while (std::getline(lines, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, row)) << line;
        const std::size_t i = std::stoul(m[1]);
        // Rows must come in order without gaps or repeats, which also keeps the index inside
        // d.skeleton.
        ASSERT_EQ(i, count);
        const engine::SkeletonBone& b = d.skeleton[i];
        EXPECT_EQ(m[2], b.name);
        // Same order as the regex groups, so values[k] belongs to group 3 + k.
        const float values[] = {b.position.x, b.position.y, b.position.z, b.rotation.x, b.rotation.y,
                                b.rotation.z, b.rotation.w, b.scale.x, b.scale.y, b.scale.z};
        // Compared exactly, without tolerance: the script must print enough digits for every float
        // to read back as the same value.
        for (int k = 0; k < 10; ++k) EXPECT_EQ(number(m[3 + k]), values[k]) << line;
        ++count;
    }
    // The loop simply ends when the text does, so a script cut short is caught here.
    EXPECT_EQ(count, 106u);
    EXPECT_NE(Builder::GenerateSkeletonBoneScript({{"a\"b", {}, {}, {}}}).find("skeleton[0] = {\"a\\\"b\", {0.0f, "), std::string::npos)
        << "names escaped, whole numbers still float literals";
}

} // namespace
} // namespace qv
