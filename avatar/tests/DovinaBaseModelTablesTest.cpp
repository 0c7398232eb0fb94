// The initializer's base-model tables against what the synthetic body was written with: bones and
// their hierarchy, weights, scale bones, the rest pose, UV meshes, default materials and textures,
// the internal archive's shaders paired onto the body, and the context it makes on request. The
// shipped resources are the synthetic body's own.
#include "avatar/body/DovinaBaseModelTemplate.h"
#include "avatar/context/DovinaContext.h"
#include "avatar/motion/DovinaCustomAvatarBuilder.h"
#include "avatar/textures/DovinaTextureMixerShader.h"
#include "AvatarKitFixture.h"
#include "engine/Animator.h"
#include "engine/Avatar.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Shader.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"
#include "tools/dovina_body/SyntheticDovinaDefaultClothes.h"

#include <fstream>
#include <sstream>

namespace qv {
namespace {

// Adds nothing to the fixture. The tests write their internal archive themselves, because one of
// them needs a particular shader in it.
class DovinaBaseModelTablesTest : public AvatarKitFixture {};

// Compares the resources on disk byte for byte with what the generator makes now, so a change to
// the synthetic body or clothes fails here until the files are written again.
TEST_F(DovinaBaseModelTablesTest, TheShippedBaseModelAndDefaultClothesAreTheSyntheticBodysOwn) {
    auto files = SyntheticDovinaBaseModel::Files();
    // Merge moves over only names that are not in the map yet, so if both sets held a file of the
    // same name, the body's contents would be the ones compared.
    files.merge(SyntheticDovinaDefaultClothes::Files());
    for (const auto& [name, contents] : files) {
        // Opened in binary mode, since a conversion of line ends would make equal files differ on
        // some platforms.
        std::ifstream in(std::filesystem::path(QV_BUILTIN_RESOURCES) / name, std::ios::binary);
        ASSERT_TRUE(in) << name << ": run dovinabody --resources resources";
        std::stringstream shipped;
        shipped << in.rdbuf();
        EXPECT_EQ(shipped.str(), contents) << name << " differs from what dovinabody --resources writes";
    }
    // A description of the same name would be found before the default clothes' bundles.
    for (const char* stale : {"dovina/TOP_00.json", "dovina/BTM_00.json"}) {
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(QV_BUILTIN_RESOURCES) / stale)) << stale;
    }
}

// Walks through the tables the initializer derives from the loaded body and holds each against the
// data the body was written from.
TEST_F(DovinaBaseModelTablesTest, TheTablesMatchTheSyntheticBody) {
    // The archive has to be in place before ReadyInitializer brings the initializer up.
    WriteInternalArchive();
    ReadyInitializer();
    // Made afresh here; the comparison relies on Make giving the same body each time it is called.
    const SyntheticDovinaBody body = SyntheticDovinaBody::Make();

    const auto& bones = DovinaInitializer::BaseModelBones();
    // The loop below indexes the synthetic lists by the same position, so the sizes must agree
    // before it starts.
    ASSERT_EQ(bones.size(), body.boneNames.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        ASSERT_NE(bones[i], nullptr);
        EXPECT_EQ(bones[i]->Name(), body.boneNames[i]);
        const int parent = body.boneParents[i];
        // A parent of -1 marks a root bone, which hangs directly under the model's object; the
        // others must hang under the bone their parent index names.
        EXPECT_EQ(bones[i]->Parent()->Name(), parent < 0 ? std::string("DovinaBaseModel") : body.boneNames[static_cast<std::size_t>(parent)]) << i;
        EXPECT_EQ(DovinaInitializer::BaseModelBoneIndexMap().at(body.boneNames[i]), static_cast<int>(i));
    }
    // Comparing addresses shows that a second call returns the same vector and doesn't build a new
    // one.
    EXPECT_EQ(&DovinaInitializer::BaseModelBones(), &bones) << "cached";
    EXPECT_EQ(DovinaInitializer::BaseModelMesh()->VertexCount(), static_cast<int>(body.mesh->Vertices().size()));
    const auto& weights = DovinaInitializer::BaseModelBoneWeights();
    ASSERT_EQ(weights.size(), body.mesh->Vertices().size());
    for (const auto& w : weights) {
        EXPECT_FLOAT_EQ(w.weight0, 1.0f);
        // The cast turns a negative index into a huge number, so this one comparison covers both
        // ends of the range.
        EXPECT_LT(static_cast<std::size_t>(w.boneIndex0), bones.size());
    }
    EXPECT_EQ(DovinaInitializer::BaseModelMesh()->GetTriangles(0), body.mesh->GetTriangles(0));

    // Scale bones in bone order, each with its parent's name and its own index.
    std::vector<std::string> scaleNames, parentNames;
    std::vector<std::int32_t> indexes;
    for (std::size_t i = 0; i < body.boneNames.size(); ++i) {
        // The suffix alone makes a scale bone. The three lists grow together, so position n in
        // each of them describes the same bone.
        if (!body.boneNames[i].ends_with("_scale")) continue;
        scaleNames.push_back(body.boneNames[i]);
        // Relies on every scale bone having a parent: a root's -1 would become an index far
        // outside the list.
        parentNames.push_back(body.boneNames[static_cast<std::size_t>(body.boneParents[i])]);
        indexes.push_back(static_cast<std::int32_t>(i));
    }
    // Without this the comparisons below would also pass with nothing on either side.
    ASSERT_FALSE(scaleNames.empty());
    EXPECT_EQ(DovinaInitializer::ScaleBoneNames(), scaleNames);
    EXPECT_EQ(DovinaInitializer::ScaleBoneParentNames(), parentNames);
    EXPECT_EQ(DovinaInitializer::ScaledBoneIndexes(), indexes);
    // Despite its name this table is a set: it holds the scale bones' names without their indexes.
    EXPECT_EQ(DovinaInitializer::BaseModelScaleBoneIndexMap(), std::set<std::string>(scaleNames.begin(), scaleNames.end()));

    // The rig and its rest pose: the hips where the rig's reference pose puts them.
    auto avatar = DovinaInitializer::BaseModelAvatar();
    ASSERT_TRUE(avatar && avatar->IsValid());
    EXPECT_EQ(avatar->BoneName(engine::HumanBodyBones::Head), "head");
    const auto& pose = DovinaInitializer::BaseModelPose();
    ASSERT_TRUE(pose.has_value());
    // The pose, too, is computed once and handed out by reference.
    EXPECT_EQ(&DovinaInitializer::BaseModelPose(), &pose);
    EXPECT_TRUE(pose->mapped[static_cast<std::size_t>(engine::HumanBodyBones::Hips)]);
    const engine::Transform* hips = bones[DovinaInitializer::BaseModelBoneIndexMap().at("hips")];
    // Compared as a distance, with a small tolerance because the pose is a result of float
    // arithmetic.
    EXPECT_LT((pose->bodyPosition - hips->Position()).Magnitude(), 1e-5f);

    // Per-property tables.
    engine::Mesh* skin = DovinaInitializer::GetUVMesh(DovinaPropertyFlag::Skin);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->Name(), "skin_uv");
    // Two triangles over the vertices 0 to 3 that share the edge between 1 and 2, which makes one
    // quad.
    EXPECT_EQ(skin->GetTriangles(0), (std::vector<std::uint32_t>{0, 2, 1, 2, 3, 1}));
    EXPECT_EQ(DovinaInitializer::GetUVMesh(DovinaPropertyFlag::Lips)->Name(), "lips_uv");
    EXPECT_EQ(DovinaInitializer::GetUVMesh(DovinaPropertyFlag::Eyebrow)->Name(), "eyebrow_uv");
    EXPECT_EQ(DovinaInitializer::GetUVMesh(DovinaPropertyFlag::EyeShadow)->Name(), "eyemakeup_uv");
    // Null is the ordinary answer for a property without an entry, so callers have to check for
    // it. The tables are independent of each other: lips have a UV mesh but no default material.
    EXPECT_EQ(DovinaInitializer::GetUVMesh(DovinaPropertyFlag::Hair), nullptr);
    EXPECT_EQ(DovinaInitializer::GetDefaultMaterial(DovinaPropertyFlag::Skin)->Name(), "body");
    EXPECT_EQ(DovinaInitializer::GetDefaultMaterial(DovinaPropertyFlag::EyeLens)->Name(), "eye");
    EXPECT_EQ(DovinaInitializer::GetDefaultMaterial(DovinaPropertyFlag::EyeLash)->Name(), "eyelash");
    EXPECT_EQ(DovinaInitializer::GetDefaultMaterial(DovinaPropertyFlag::Lips), nullptr);
    EXPECT_EQ(DovinaInitializer::GetDefaultTexture(DovinaPropertyFlag::Skin)->Name(), "skin");
    EXPECT_EQ(DovinaInitializer::GetDefaultTexture(DovinaPropertyFlag::SkinDetail)->Name(), "skin_detail");
    EXPECT_EQ(DovinaInitializer::GetDefaultTexture(DovinaPropertyFlag::EyeLens)->Name(), "eye");
    EXPECT_EQ(DovinaInitializer::GetDefaultTexture(DovinaPropertyFlag::EyeLash)->Name(), "eyelash");
    // The mixer is registered first so that the lookup on the next line can find it by name.
    DovinaTextureMixerShader::Register();
    ASSERT_NE(DovinaInitializer::TextureMixerShader(), nullptr);
    EXPECT_EQ(DovinaInitializer::TextureMixerShader()->Name(), DovinaTextureMixerShader::NAME) << "the kit's own mixer";
}

// The internal archive brings shaders for the body's materials. They must land on the template
// and, through it, on every copy made from it afterwards.
TEST_F(DovinaBaseModelTablesTest, TheInternalArchivesShadersArePairedOntoTheBodyAndItsCopies) {
    const std::string internalShader = "Quorvane/QuorvaneMobile-SimpleColor-CG";
    // The name has to be known to the engine already, or a failed pairing below would say nothing
    // about the pairing.
    ASSERT_NE(engine::Shader::Find(internalShader), nullptr);
    WriteInternalArchive(internalShader);
    ReadyInitializer();
    const auto& internal = DovinaInitializer::InternalCharacterShaders();
    ASSERT_EQ(internal.size(), 3u);
    // The entries carry material names, and these tell which of the body's materials an entry
    // belongs to.
    EXPECT_EQ(internal[0]->Name(), "body");
    auto* parts = DovinaInitializer::BaseModel()->GetComponent<DovinaBaseModelTemplate>();
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->materials[0]->GetShader()->Name(), internalShader) << "body takes the internal shader";
    EXPECT_EQ(parts->materials[1]->GetShader()->Name(), SyntheticDovinaBaseModel::kEyeShader) << "an internal material without a shader changes nothing";

    engine::Object* copy = DovinaInitializer::InstantiateBaseModel(scene_, nullptr);
    ASSERT_NE(copy, nullptr);
    auto* renderer = copy->GetComponentInChildren<engine::SkinnedMeshRenderer>(true);
    EXPECT_EQ(renderer->SharedMaterials()[0]->GetShader()->Name(), internalShader);
    // Copies share the shader but not the material object, so a property set on one avatar doesn't
    // show on the template.
    EXPECT_NE(renderer->SharedMaterials()[0], parts->materials[0].get()) << "a copy has its own materials";
}

// Each broken description must fail with a null result and a reason, and the initializer must then
// answer with empty tables where it would otherwise give the body's.
TEST_F(DovinaBaseModelTablesTest, AMalformedBaseModelGivesNoTablesAndNoCrash) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"not JSON", "{"},
        {"no bones", "{\"name\":\"x\"}"},
        {"a parent after its bone", "{\"bones\":[{\"name\":\"a\",\"parent\":3,\"position\":[0,0,0],\"rotation\":[0,0,0,1]}]}"},
        {"a bone index out of range", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        if (text.empty()) {
            // The shipped description with one vertex skinned to a bone that is not there.
            text = SyntheticDovinaBaseModel::Files().at("dovina/DovinaBaseModel.json");
            const auto at = text.find("\"boneIndexes\":[");
            ASSERT_NE(at, std::string::npos);
            // 15 is the length of the searched text, so 9999 goes in right behind the opening
            // bracket. A list that starts [0, becomes [9999,0, which is still valid JSON and has
            // to be rejected for the range of its index.
            text.insert(at + 15, "9999,");
        }
        // Overwrites the description under the test's own root_ for each case; the shipped
        // resources stay as they are.
        std::ofstream(root_ / "resources" / "dovina" / "DovinaBaseModel.json", std::ios::trunc) << text;
        std::string error;
        EXPECT_EQ(DovinaBaseModelTemplate::Build(scene_, "dovina/DovinaBaseModel", nullptr, &error), nullptr) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // Drops whatever the initializer has cached, so the queries below go to the description left
    // by the last case.
    DovinaInitializer::ResetForNewRun();
    EXPECT_EQ(DovinaInitializer::BaseModel(), nullptr);
    EXPECT_TRUE(DovinaInitializer::BaseModelBones().empty());
    EXPECT_TRUE(DovinaInitializer::ScaleBoneNames().empty());
    EXPECT_EQ(DovinaInitializer::GetUVMesh(DovinaPropertyFlag::Lips), nullptr);
}

// With createContext set, the initializer also instantiates a context below its own object and
// reports it once.
TEST_F(DovinaBaseModelTablesTest, OnRequestTheInitializerMakesAContextOfItsOwn) {
    WriteInternalArchive();
    engine::Object* host = scene_.CreateObject("host");
    auto* initializer = host->AddComponent<DovinaInitializer>();
    // Set before the first step, as initialization runs during the steps below.
    initializer->createContext = true;
    int contextEvents = 0;
    // A counter and not a flag, so that an event raised twice would be noticed.
    initializer->OnContextInitialized = [&] { ++contextEvents; };
    // An error also ends the wait. The ASSERT after it then fails at once, and no steps are spent
    // on a state that can't come any more.
    ASSERT_TRUE(StepUntil([&] { return initializer->IsInitialized() || initializer->InitializationError(); }));
    ASSERT_TRUE(initializer->IsInitialized());
    EXPECT_EQ(contextEvents, 1);
    ASSERT_NE(initializer->Context(), nullptr);
    EXPECT_TRUE(initializer->Context()->IsInitialized());
    engine::Object* instance = initializer->contextInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->Name(), "DovinaContext");
    // As a child of the initializer's object, the context instance goes away with its host.
    EXPECT_EQ(instance->GetTransform().Parent(), &host->GetTransform());
    EXPECT_TRUE(instance->ActiveSelf());
}

} // namespace
} // namespace qv
