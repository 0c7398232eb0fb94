// The avatar-platform helpers against a fake kit: the bone-name table and the description made
// by it, the masked and re-posed humanoid description, the base materials taken from the internal
// bundle once per run, and the film lighting of an avatar's body.
#include "characters/dovina/AvatarUtils.h"
#include "characters/dovina/DovinaAvatarMasking.h"
#include "characters/dovina/DovinaPlatform.h"
#include "characters/dovina/DovinaResourceLoader.h"
#include "characters/dovina/DovinaShaderLoader.h"
#include "characters/dovina/IDovinaPlatform.h"

#include "characters/graphics/ShaderHelp.h"
#include "engine/Animator.h"
#include "engine/Loop.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Shader.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using engine::HumanDescription;

// Keeps each load callback instead of answering it, so a test decides when, in what order and with
// what outcome every request is answered.
class FakeKit : public IDovinaPlatform {
public:
    std::shared_ptr<IDovinaMetadata> ParseMetadata(const std::string&) override { return nullptr; }
    IDovinaCharacterLoader* AddCharacterLoader(engine::Object&, std::shared_ptr<IDovinaMetadata>) override { return nullptr; }
    std::string BaseModelName() const override { return "BaseModel"; }
    // Differs on purpose from what the masking test expects back: the root is "Armature" at scale
    // 2, and LeftEye is among the human bones. A fallback that returned this description untouched
    // would fail on the name, the scale and the bone list.
    HumanDescription CreateDefaultHumanDescription() const override {
        HumanDescription d;
        d.skeleton.push_back({"Armature", {}, engine::Quaternion::Identity(), {2, 2, 2}});
        d.skeleton.push_back({"hips", {0, 1, 0}, engine::Quaternion::Identity()});
        d.human = {{"Hips", "hips"}, {"LeftEye", "eye_L"}, {"Head", "head"}};
        return d;
    }
    void LoadInternalBundleMaterials(MaterialsLoaded done) override { requests.push_back(std::move(done)); }
    // Hands out raw pointers into base, which holds the shared owners; they stay valid only while
    // those entries do.
    std::vector<engine::Material*> BaseModelMaterials() override {
        std::vector<engine::Material*> out;
        for (auto& m : base) out.push_back(m.get());
        return out;
    }
    std::vector<MaterialsLoaded> requests;
    std::vector<std::shared_ptr<engine::Material>> base;
};

// Keeps the order of the list, so comparing the result checks the order of the human bones as well
// as which ones are there.
std::vector<std::string> HumanNames(const HumanDescription& d) {
    std::vector<std::string> out;
    for (const auto& b : d.human) out.push_back(b.humanName);
    return out;
}

TEST(AvatarUtils, TheTableMapsThe52PlatformBonesToHumanBones) {
    const auto& table = AvatarUtils::HumanSkeletonNames();
    EXPECT_EQ(table.size(), 52u);
    // Samples both spellings of human names: finger bones have spaces ("Left Index Distal"), the
    // others are written together ("RightLowerLeg").
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"indexDis_L", "Left Index Distal"}, {"thumbPro_R", "Right Thumb Proximal"}, {"littleInt_L", "Left Little Intermediate"},
        {"hips", "Hips"},                    {"chestUpper", "UpperChest"},           {"lowerReg_R", "RightLowerLeg"},
        {"upperReg_R", "RightUpperLeg"},     {"upperLeg_L", "LeftUpperLeg"},         {"toes_R", "RightToes"}};
    for (const auto& [bone, human] : cases) {
        // Asserted before the lookup, so that at() is reached only for a bone the table holds.
        ASSERT_EQ(table.count(bone), 1u) << bone;
        EXPECT_EQ(table.at(bone), human) << bone;
    }
    EXPECT_EQ(table.count("lowerLeg_R"), 0u) << "the platform model spells it with an R";
    // Covers the entries the nine cases leave out: a misspelt human name anywhere in the table is
    // one the engine cannot resolve.
    for (const auto& [bone, human] : table) EXPECT_TRUE(engine::HumanTrait::BoneFromName(human)) << bone << " -> " << human;
}

TEST(AvatarUtils, TheDescriptionHasEveryTransformAndTheHumanBonesTheTableNames) {
    engine::Scene scene;
    engine::Object* root = scene.CreateObject("Armature");
    engine::Object* hips = scene.CreateObject("hips", &root->GetTransform());
    hips->GetTransform().SetLocalPosition({0, 1, 0});
    scene.CreateObject("spine", &hips->GetTransform());
    // A transform that is no human bone: it has to appear in the skeleton but not in the human
    // list.
    scene.CreateObject("tail", &hips->GetTransform());
    const HumanDescription d = AvatarUtils::CreateHumanDescription(root->GetTransform());
    // Armature, hips, spine and tail. An assertion rather than an expectation, because the lines
    // below index into the list.
    ASSERT_EQ(d.skeleton.size(), 4u);
    EXPECT_EQ(d.skeleton[0].name, "Armature");
    EXPECT_EQ(d.skeleton[1].name, "hips");
    EXPECT_FLOAT_EQ(d.skeleton[1].position.y, 1.0f);
    // Armature and tail are missing here although they are in the skeleton, since the table has no
    // human bone for them.
    EXPECT_EQ(HumanNames(d), (std::vector<std::string>{"Hips", "Spine"}));
    EXPECT_FLOAT_EQ(d.armStretch, 0.05f);
    EXPECT_FLOAT_EQ(d.legStretch, 0.05f);
    EXPECT_FLOAT_EQ(d.feetSpacing, 0.0f);
    EXPECT_FALSE(d.hasTranslationDoF);
    EXPECT_FLOAT_EQ(d.upperArmTwist, 0.5f);
    EXPECT_FLOAT_EQ(d.lowerLegTwist, 0.5f);
}

TEST(DovinaAvatarMasking, TheMaskedDescriptionLeavesOutTheEyesAndFallsBackToTheKitsDefault) {
    FakeKit kit;
    const std::vector<std::string> masked = {"LeftEye", "RightEye"};
    // The one description that should be kept: its root bears the kit's BaseModelName and it has
    // human bones. The next two variants each break one of these conditions and nothing else.
    HumanDescription own;
    own.skeleton = {{"BaseModel", {}, engine::Quaternion::Identity()}, {"hips", {0, 1, 0}, engine::Quaternion::Identity()}};
    own.human = {{"Hips", "hips"}, {"LeftEye", "eye_L"}, {"RightEye", "eye_R"}, {"Head", "head"}};
    HumanDescription otherModel = own;
    // Only the root's name changes, so a fallback in this case can come from nothing but that
    // name.
    otherModel.skeleton[0].name = "SomeoneElse";
    HumanDescription noHuman = own;
    // The skeleton stays complete; an empty human list alone must be enough to bring in the
    // default.
    noHuman.human.clear();
    struct Case {
        const char* what;
        HumanDescription description;
        std::vector<std::string> human;
        bool isDefault;
    };
    // The three default rows also expect no eye. The kit's default lists Hips, LeftEye and Head,
    // so Hips and Head remain only if the mask is applied after the fallback too.
    const std::vector<Case> cases = {
        {"its own, eyes masked", own, {"Hips", "Head"}, false},
        {"the empty default", HumanDescription{}, {"Hips", "Head"}, true},
        {"another model's", otherModel, {"Hips", "Head"}, true},
        {"no human bones", noHuman, {"Hips", "Head"}, true},
    };
    for (const Case& c : cases) {
        const HumanDescription out = DovinaAvatarMasking::GetMaskedHumanDescription(masked, c.description, kit);
        EXPECT_EQ(HumanNames(out), c.human) << c.what;
        ASSERT_FALSE(out.skeleton.empty()) << c.what;
        // In the default rows this shows a rename, because the kit's own default begins with
        // "Armature".
        EXPECT_EQ(out.skeleton[0].name, "BaseModel") << c.what;
        if (c.isDefault) {
            // The kit gives its root scale 2, so 1 here means the fallback has reset it. The kept
            // description is not checked for scale.
            EXPECT_EQ(out.skeleton[0].scale.x, 1.0f) << c.what << ": the default at scale 1";
        }
    }
    EXPECT_EQ(DovinaAvatarMasking::BuildAvatar(own)->Name(), "Masked dynamic avatar");
}

TEST(DovinaAvatarMasking, TheTPoseTakesTheRigsLocalPoses) {
    FakeKit kit;
    engine::Scene scene;
    engine::Object* root = scene.CreateObject("BaseModel");
    engine::Object* hips = scene.CreateObject("hips", &root->GetTransform());
    // Differs from the description below, which has hips at (0, 1, 0) without rotation, so the
    // assertions can tell the rig's pose from the described one.
    hips->GetTransform().SetLocalPosition({0, 0.9f, 0.1f});
    hips->GetTransform().SetLocalRotation(engine::Quaternion::Euler(0, 30, 0));
    HumanDescription d;
    // Lists a head that the rig does not have, to show what becomes of a bone without a transform.
    d.skeleton = {{"BaseModel", {}, engine::Quaternion::Identity()}, {"hips", {0, 1, 0}, engine::Quaternion::Identity()},
                  {"head", {0, 2, 0}, engine::Quaternion::Identity()}};
    d.human = {{"Hips", "hips"}, {"Head", "head"}};
    auto* animator = root->AddComponent<engine::Animator>();
    animator->SetAvatar(engine::Avatar::BuildHumanAvatar("kit", d));
    const HumanDescription posed = DovinaAvatarMasking::GenerateTPoseFromRig(*animator, d, kit);
    EXPECT_FLOAT_EQ(posed.skeleton[1].position.y, 0.9f);
    EXPECT_FLOAT_EQ(posed.skeleton[1].position.z, 0.1f);
    EXPECT_TRUE(posed.skeleton[1].rotation == engine::Quaternion::Euler(0, 30, 0));
    EXPECT_FLOAT_EQ(posed.skeleton[2].position.y, 2.0f) << "a human bone the rig lacks keeps its pose";
    // An empty description takes the kit's default, and the rig's pose goes on top of it: hips
    // ends at 0.9, not at the default's 1.
    const HumanDescription fromDefault = DovinaAvatarMasking::GenerateTPoseFromRig(*animator, HumanDescription{}, kit);
    ASSERT_EQ(fromDefault.skeleton.size(), 2u) << "the kit's default";
    EXPECT_EQ(fromDefault.skeleton[0].name, "BaseModel");
    EXPECT_FLOAT_EQ(fromDefault.skeleton[1].position.y, 0.9f);
}

// The name matters as much as the shader, since base and bundle materials are paired by it.
// Renderers and the kit's list receive raw pointers, so the caller must keep the returned owner
// alive while they are in use.
std::shared_ptr<engine::Material> MaterialNamed(const std::string& name, const char* shader) {
    auto m = std::make_shared<engine::Material>(engine::Shader::Find(shader));
    m->SetName(name);
    return m;
}

// Gives each test a fresh kit, scene and loop. The loader's flag and the installed platform are
// static and would otherwise carry over from one test to the next, so both are reset before and
// after.
class ResourceLoader : public ::testing::Test {
protected:
    void SetUp() override {
        // A flag left set by an earlier test would make the loader behave as if the materials had
        // already been copied.
        DovinaResourceLoader::_isInitialized = false;
        DovinaPlatform::Install(kit);
    }
    void TearDown() override {
        DovinaPlatform::Install(nullptr);
        DovinaResourceLoader::_isInitialized = false;
        scene.DestroyAll();
    }
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) loop.RunFrame(1.0f / 30.0f);
    }
    std::shared_ptr<FakeKit> kit = std::make_shared<FakeKit>();
    engine::Scene scene;
    // Must stay below scene: members are built in the order of declaration, and the loop is
    // constructed on the scene.
    engine::Loop loop{scene};
};

TEST_F(ResourceLoader, BaseMaterialsTakeTheSameNamedBundleMaterialsOnce) {
    const char* lit = "Quorvane/QuorvaneMobile-Character-CG";
    // The shader is compared with EXPECT_NE further down; were it null, that check could pass
    // without proving anything.
    ASSERT_TRUE(engine::Shader::Find(lit));
    // Three situations in one list: Skin has a bundle material whose name differs in case, Cloth
    // has none, and Skin2 has one but loses its shader on the next line.
    kit->base = {MaterialNamed("Skin", "Quorvane/QuorvaneMobile-SimpleTexture-CG"), MaterialNamed("Cloth", "Quorvane/QuorvaneMobile-SimpleTexture-CG"), MaterialNamed("Skin2", "Quorvane/QuorvaneMobile-SimpleTexture-CG")};
    kit->base[2]->SetShader(nullptr);
    // The base's own pictures and values the bundle does not set (the body's skin, the eye's iris).
    engine::Texture2D picture(2, 2), glossMap(2, 2);
    kit->base[0]->SetMainTexture(&picture);
    kit->base[0]->SetTextureScale("_MainTex", {2, 3});
    // Set on the base so that the bundle's null for the same property has something to remove.
    kit->base[0]->SetTexture("_GlossMap", &glossMap);
    kit->base[0]->SetColor("_Color", {0.5f, 0.25f, 0.125f, 1});
    kit->base[0]->SetFloat("_Glossiness", 0.2f);
    auto bundleSkin = MaterialNamed("SKIN", lit);
    bundleSkin->EnableKeyword("_FANCY_ON");
    bundleSkin->SetFloat("_Glossiness", 0.7f);
    // Setting null explicitly is not the same as leaving a property out. This one must clear the
    // base's picture, while _MainTex, which the bundle never sets, must survive.
    bundleSkin->SetTexture("_GlossMap", nullptr);
    const std::vector<std::shared_ptr<engine::Material>> bundle = {bundleSkin, MaterialNamed("Skin2", lit)};

    // Two actors load at once: both ask, the first answer copies, the second finds the flag set.
    scene.CreateObject("host 1")->AddComponent<DovinaResourceLoader>();
    scene.CreateObject("host 2")->AddComponent<DovinaResourceLoader>();
    Frames(2);
    // Both hosts have asked before either is answered, which is the overlap this test needs.
    ASSERT_EQ(kit->requests.size(), 2u);
    kit->requests[0](true, bundle);
    Frames(1);
    EXPECT_TRUE(DovinaResourceLoader::_isInitialized);
    EXPECT_EQ(kit->base[0]->GetShader(), engine::Shader::Find(lit)) << "matched ignoring case";
    EXPECT_TRUE(kit->base[0]->IsKeywordEnabled("_FANCY_ON"));
    // The base had 0.2 and the bundle 0.7; a property set on both sides takes the bundle's value.
    EXPECT_FLOAT_EQ(kit->base[0]->GetFloat("_Glossiness"), 0.7f);
    EXPECT_EQ(kit->base[0]->Name(), "Skin") << "the base keeps its name";
    EXPECT_EQ(kit->base[0]->MainTexture(), &picture) << "a picture the bundle does not set stays";
    EXPECT_EQ(kit->base[0]->GetTextureScale("_MainTex"), (engine::Vector2{2, 3}));
    EXPECT_EQ(kit->base[0]->GetColor("_Color"), (engine::Color{0.5f, 0.25f, 0.125f, 1})) << "so does a value";
    EXPECT_EQ(kit->base[0]->GetTexture("_GlossMap"), nullptr) << "the bundle's own setting wins";
    EXPECT_NE(kit->base[1]->GetShader(), engine::Shader::Find(lit)) << "no bundle material of its name";
    EXPECT_EQ(kit->base[2]->GetShader(), nullptr) << "a base material without shader is left alone";
    // Changes the source between the two answers. If the second answer copied again, the base
    // would read 0.1; staying at 0.7 proves that it did not.
    bundleSkin->SetFloat("_Glossiness", 0.1f);
    kit->requests[1](true, bundle);
    Frames(1);
    EXPECT_FLOAT_EQ(kit->base[0]->GetFloat("_Glossiness"), 0.7f) << "copied once per run";
}

TEST_F(ResourceLoader, ABundleThatFailsLeavesTheFlagClearForTheNextActor) {
    kit->base = {MaterialNamed("Skin", "Quorvane/QuorvaneMobile-SimpleTexture-CG")};
    scene.CreateObject("host")->AddComponent<DovinaResourceLoader>();
    Frames(2);
    ASSERT_EQ(kit->requests.size(), 1u);
    // Answers with a failure and no materials. The flag must stay clear, or no later actor would
    // ask again.
    kit->requests[0](false, {});
    Frames(1);
    EXPECT_FALSE(DovinaResourceLoader::_isInitialized);
    scene.CreateObject("next")->AddComponent<DovinaResourceLoader>();
    Frames(2);
    // One request from the failed host and one from the next; a loader that took the failure as
    // final would leave the count at 1.
    EXPECT_EQ(kit->requests.size(), 2u) << "the next actor tries again";
}

TEST(DovinaShaderLoader, TheBodysSkinGetsTheFilmShaderAndLightRamp) {
    engine::Scene scene;
    engine::Loop loop(scene);
    scene.CreateObject("loader")->AddComponent<DovinaShaderLoader>();
    // The loader component needs a frame before ApplyLighting is called, as the ramp is asserted
    // right after it.
    loop.RunFrame(1.0f / 30.0f);
    // Without this, the later comparison of the skin's _LightRamp with the static ramp could
    // succeed with null on both sides.
    ASSERT_TRUE(DovinaShaderLoader::LIGHTRAMP_TEXTURE);
    engine::Object* avatar = scene.CreateObject("avatar");
    engine::Object* body = scene.CreateObject("body", &avatar->GetTransform());
    engine::Mesh skinMesh("Body_Skin"), hairMesh("Body_HAIR");
    auto skin = MaterialNamed("Skin", "Quorvane/QuorvaneMobile-SimpleTexture-CG"), eyeMaterial = MaterialNamed("Skin_eye", "Quorvane/QuorvaneMobile-SimpleTexture-CG");
    auto hair = MaterialNamed("Hair", "Quorvane/QuorvaneMobile-SimpleTexture-CG");
    auto* a = scene.CreateObject("skin", &body->GetTransform())->AddComponent<engine::SkinnedMeshRenderer>();
    a->SetSharedMesh(&skinMesh);
    // Two materials on one skin mesh: only the first may change, so the choice has to look at the
    // material as well as the mesh.
    a->SetSharedMaterials({skin.get(), eyeMaterial.get()});
    auto* b = scene.CreateObject("hair", &body->GetTransform())->AddComponent<engine::SkinnedMeshRenderer>();
    b->SetSharedMesh(&hairMesh);
    b->SetSharedMaterials({hair.get()});
    DovinaShaderLoader::ApplyLighting(*avatar);
    engine::Shader* film = ShaderHelp::GetPartManuscriptShader(CharacterParts::Top);
    // Guards the EXPECT_NE checks below, which would mean little against a null shader.
    ASSERT_TRUE(film);
    EXPECT_EQ(skin->GetShader(), film);
    EXPECT_EQ(skin->GetTexture("_LightRamp"), DovinaShaderLoader::LIGHTRAMP_TEXTURE);
    EXPECT_NE(eyeMaterial->GetShader(), film) << "an eye material of the skin mesh";
    EXPECT_NE(hair->GetShader(), film) << "a hair mesh";
    // The hair is included on purpose: shadow casting and offscreen updates apply to both
    // renderers, although only the skin's shader is replaced.
    for (auto* r : {a, b}) {
        EXPECT_EQ(r->ShadowCasting(), engine::ShadowCastingMode::On);
        EXPECT_TRUE(r->UpdateWhenOffscreen());
    }
    // Without a child "body" nothing changes.
    auto other = MaterialNamed("Skin", "Quorvane/QuorvaneMobile-SimpleTexture-CG");
    engine::Object* plain = scene.CreateObject("plain");
    // Uses the same mesh and material name as the skin that was changed, but hangs directly below
    // the root, so the missing "body" is the only reason for it to stay as it is.
    auto* c = scene.CreateObject("skin", &plain->GetTransform())->AddComponent<engine::SkinnedMeshRenderer>();
    c->SetSharedMesh(&skinMesh);
    c->SetSharedMaterials({other.get()});
    DovinaShaderLoader::ApplyLighting(*plain);
    EXPECT_NE(other->GetShader(), film);
    // The meshes and materials are locals declared after the scene and so are destroyed before it;
    // emptying the scene here removes the renderers that point to them first.
    scene.DestroyAll();
}

} // namespace
} // namespace qv
