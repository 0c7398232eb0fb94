// Mesh parts of items written for the test: a pattern variation, skin weights that do not match
// the mesh, and a head's joint placements.
#include "characters/object/tests/ShippedCharacterFixture.h"

#include "characters/baked/BonePlacementMeta.h"
#include "characters/items/ItemVariation.h"
#include "characters/object/CreatorMeshComponent.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Texture.h"
#include "tools/qcf/QcfCreatorItemFiles.h"

namespace qv {
namespace {

constexpr const char* kSpine = "Mid_Spine_Jnt_01";

// A triangle on the spine, with `weights` skin weight entries for its three vertices.
tools::CreatorItemFileSpec Triangle(const std::string& id, std::size_t weights, const std::string& variation) {
    engine::Mesh mesh(id);
    mesh.SetVertices({{0, 1.1f, 0.1f}, {0.1f, 1.2f, 0.1f}, {-0.1f, 1.2f, 0.1f}});
    mesh.SetNormals({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    mesh.SetTriangles({0, 1, 2}, 0);
    mesh.SetBoneWeights(std::vector<engine::BoneWeight>(3, {1, 0, 0, 0, 0, 0, 0, 0}));
    mesh.SetBindposes({engine::Matrix4x4::Identity()});
    tools::CreatorItemFileSpec spec = test::ItemSpec(id);
    spec.mesh = std::move(mesh);
    spec.skinned = true;
    spec.boundBones = {kSpine};
    // The whole weight lies on the first name; the other three repeat the bone with a weight of 0.
    spec.weights.assign(weights, WeightTable{kSpine, kSpine, kSpine, kSpine, 1, 0, 0, 0});
    // The gradient runs from red to blue, colours that stand out from skin, so a band that was not
    // replaced by the skin shows up as wrong pixels.
    spec.tables = {{"ColorVariations", {{variation, "gradient", {}, {{{1, 0, 0, 1}, 0.0f}, {{0, 0, 1, 1}, 1.0f}}, {}}}}};
    return spec;
}

class MeshParts : public test::ShippedCharacterFixture {
protected:
    void AddItems() override {
        for (const auto& spec : {Triangle("model.neutral.top.striped", 3, "pattern.stripes"), Triangle("model.neutral.top.torn", 2, "colour.red")}) {
            // The file name is made from the id and the bytes, so the contents have to be built
            // before the path.
            const auto bytes = tools::CreatorItemFile(spec);
            test::WriteBytes(packed / "Content/items/top" / tools::ContentFileName(spec.id, bytes), bytes);
        }
    }

    // Only the top of the female template is replaced; the other parts stay as they are. The
    // template is applied before the character is returned, so the tests can look at its parts at
    // once.
    std::unique_ptr<CharacterObject> Wearing(const std::string& top, const std::string& variation) {
        ExtendedJObject t = Template("female");
        t.Data()["definition"]["top"] = {{"id", top}, {"variation", variation}};
        auto c = std::make_unique<CharacterObject>(*catalogue, "skeleton.female.avatar.default", UpdateCharacterMode::CreatorMode);
        c->UpdateCharacterTemplate(t);
        return c;
    }
};

TEST_F(MeshParts, APatternVariationRepeatsTheSkinInTheTopBandAndTilesThePattern) {
    auto c = Wearing("model.neutral.top.striped", "pattern.stripes");
    auto* top = c->GetItemCommand<CreatorMeshComponent>(CharacterParts::Top);
    ASSERT_TRUE(top);
    engine::Material* material = top->Material();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->GetFloat("_UsePattern"), 1.0f);
    EXPECT_EQ(material->GetTextureScale("_PatternTexture"), engine::Vector2(5, 5));
    ASSERT_TRUE(material->GetTexture("_PatternTexture"));
    // The cast yields null both for a missing texture and for one that is not a Texture2D, whose
    // pixels could not be read here; the assertion below catches either.
    const auto* gradient = dynamic_cast<engine::Texture2D*>(material->GetTexture("_ItemGradient"));
    ASSERT_TRUE(gradient);
    const auto* skin = c->GetSkinVariation();
    ASSERT_TRUE(skin);
    const auto got = gradient->GetPixels32();
    const auto want = skin->GetPixels32();
    int wrong = 0;
    // Rows 226 to 255 of the gradient are compared with rows 0 to 29 of the skin, as 226 + 30 =
    // 256. The first pixel compared is 226 * 256 = 57856 against 0. Alpha is left out, and
    // mismatches are summed so that a wrong band gives one failure and not 7680.
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 256; ++x) {
            const auto a = got[static_cast<std::size_t>((226 + y) * 256 + x)], b = want[static_cast<std::size_t>(y * 256 + x)];
            wrong += (a.r != b.r || a.g != b.g || a.b != b.b) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0) << "the top band is the skin, not the pattern's red";
}

TEST_F(MeshParts, SkinWeightsOneShortOfTheVerticesLeaveThePartEmpty) {
    auto c = Wearing("model.neutral.top.torn", "colour.red");
    // A part that cannot be built has no component at all. The character must still finish its
    // update and give back the reference it took on the item, or the item would stay loaded with
    // nobody wearing it.
    EXPECT_EQ(c->GetComponent(CharacterParts::Top), nullptr);
    EXPECT_FALSE(c->IsBeingUpdated()) << "the application completed";
    EXPECT_EQ(catalogue->GetContentData("model.neutral.top.torn")->ReferenceCount, 0) << "the item was handed back";
}

TEST_F(MeshParts, AHeadsJointPlacementsMoveTheJointsAndItsOwnBindPoses) {
    auto c = Make("female");
    engine::Object* placements = scene.CreateObject("Placements");
    // One placement lists two joints, so both must end at the same local position: (2, 9, 4)
    // becomes (-0.02, 0.09, 0.04).
    auto* neck = placements->AddComponent<BonePlacementMeta>();
    neck->Bones = {"Mid_Head_Jnt_03", "L_Eyeball_Jnt_00"};
    neck->LocalPosition = {2, 9, 4, 0};
    // This head is made by hand beside the one the character wears, so the bind poses and initial
    // rotations it works on have to be given to it first.
    CreatorMeshComponent head(c.get(), CharacterParts::Head, c->Bones());
    head.BindPoses = c->GetSkeletonBindPoses();
    head.InitialRotations = c->InitialRotations();
    // Taken before the update, to show at the end that the head changed its own poses and left the
    // character's alone.
    const auto skeletonPoses = c->GetSkeletonBindPoses();
    head.UpdateAvatarJointPlacement(placements, true);
    for (const char* name : {"Mid_Head_Jnt_03", "L_Eyeball_Jnt_00"}) {
        SCOPED_TRACE(name);
        engine::Transform* bone = c->Bones()[name].Get();
        EXPECT_LT((bone->LocalPosition() - engine::Vector3(-0.02f, 0.09f, 0.04f)).Magnitude(), 1e-6f) << "x / -100, y / 100, z / 100";
        // The new bind pose is the joint where it now stands.
        const engine::Matrix4x4 at = bone->WorldToLocalMatrix();
        // Finds the largest difference among the 16 matrix elements, so a single wrong element is
        // enough to fail.
        float d = 0.0f;
        for (int i = 0; i < 16; ++i) d = std::max(d, std::abs(at.m[static_cast<std::size_t>(i)] - head.BindPoses.at(name).m[static_cast<std::size_t>(i)]));
        EXPECT_LT(d, 1e-4f);
    }
    EXPECT_EQ(c->GetSkeletonBindPoses().at("Mid_Head_Jnt_03"), skeletonPoses.at("Mid_Head_Jnt_03")) << "the character's own stay";
}

} // namespace
} // namespace qv
