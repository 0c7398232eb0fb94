// Worn items on the synthetic body: a garment without bones skinned from the body, a garment with
// its own skeleton given the body's scale bones, the weight transfer, and the per-part morph offsets.
#include "avatar/body/DovinaBaseModelTables.h"
#include "avatar/wearables/DovinaCloth.h"
#include "avatar/files/DovinaExtraValue.h"
#include "avatar/wearables/DovinaGlasses.h"
#include "avatar/wearables/DovinaHeadwear.h"
#include "avatar/context/DovinaModifierContext.h"
#include "avatar/wearables/DovinaWearable.h"
#include "avatar/files/FastKDTree.h"
#include "avatar/context/IDovinaModifierContextOwner.h"
#include "avatar/wearables/IDovinaWearableContext.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "engine/Animator.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace qv {
namespace {

using engine::BoneWeight;
using engine::Matrix4x4;
using engine::Vector3;

// Bones of the synthetic skeleton placed at heights along the body (given for a body of 1.6 m); the
// rest stay at their parent.
const std::map<std::string, float> kHeights = {
    {"hips", 0.8f}, {"spine", 0.95f}, {"chest", 1.1f}, {"chestUpper", 1.2f}, {"neck", 1.3f}, {"head", 1.4f}, {"pelvis", 0.75f},
    {"upperLeg_L", 0.7f}, {"lowerLeg_L", 0.4f}, {"foot_L", 0.1f},
};
// The bones the body's vertices are weighted to, with the scale bones of the waist and the chest.
const std::vector<std::string> kSkinned = {"foot_L", "lowerLeg_L", "upperLeg_L", "hips_scale", "spine", "spine_scale",
                                           "chest_scale", "chestUpper", "neck", "head"};

// Fixture that stands in for both contexts a worn item needs, the wearable's and the modifier's,
// over one small scene. After construction the skeleton is at rest and the body mesh carries the
// weights and bind poses for that rest state; the tests build their item first and call Pose()
// afterwards, so any movement seen comes from skinning or a modifier.
struct Rig : IDovinaWearableContext, IDovinaModifierContextOwner {
    engine::Scene scene;
    SyntheticDovinaBody body = SyntheticDovinaBody::Make();
    engine::Object* avatar = nullptr;
    engine::SkinnedMeshRenderer* bodyRenderer = nullptr;
    std::vector<engine::Transform*> bones;
    std::unordered_map<std::string, engine::Transform*> bonesMap;
    std::unique_ptr<FastKDTree> tree;
    DovinaBaseModelTables tables;
    std::unique_ptr<DovinaMetadata> metadata = DovinaMetadata::CreateDefault();

    Rig() {
        avatar = scene.CreateObject("avatar");
        engine::Object* bodyObject = scene.CreateObject("body", &avatar->GetTransform());
        // Parents must come before their children in the body's bone list, because the parent is
        // read from the bones already created in this loop. A negative parent index hangs the bone
        // directly under the avatar.
        for (std::size_t i = 0; i < body.boneNames.size(); ++i) {
            const int parent = body.boneParents[i];
            engine::Transform* parentTransform = parent < 0 ? &avatar->GetTransform() : bones[static_cast<std::size_t>(parent)];
            engine::Object* bone = scene.CreateObject(body.boneNames[i], parentTransform);
            bones.push_back(&bone->GetTransform());
            bonesMap[body.boneNames[i]] = &bone->GetTransform();
        }
        // Heights are world positions, set in the same parent-first order. Placing hips moves
        // everything below it, so spine has to be placed after hips; the other way round, the
        // later move of the parent would carry the child off its height.
        for (std::size_t i = 0; i < bones.size(); ++i) {
            auto it = kHeights.find(body.boneNames[i]);
            if (it != kHeights.end()) bones[i]->SetPosition({0, it->second * SyntheticDovinaBody::kScale, 0});
        }
        // Each vertex on the two skinned bones nearest its height, by inverse distance.
        const auto& vertices = body.mesh->Vertices();
        std::vector<BoneWeight> weights;
        for (const Vector3& v : vertices) {
            std::vector<std::pair<float, int>> near;
            // Every name listed in kSkinned has to be a bone of the body: operator[] on the map
            // would insert a null transform for an unknown name, and the next line dereferences
            // it.
            for (const auto& name : kSkinned) {
                const int index = static_cast<int>(std::find(body.boneNames.begin(), body.boneNames.end(), name) - body.boneNames.begin());
                // The added 0.01 keeps the inverse below finite for a vertex exactly at a bone's
                // height. As the pair is sorted by distance and then by index, two bones at equal
                // distance are ordered by their index, which keeps the weights the same on every
                // run.
                near.emplace_back(std::abs(bonesMap[name]->Position().y - v.y) + 0.01f, index);
            }
            std::sort(near.begin(), near.end());
            // Dividing by a + b makes the two weights sum to one. Distances of 0.05 and 0.10 give
            // a = 20 and b = 10, so the weights are 2/3 and 1/3.
            const float a = 1 / near[0].first, b = 1 / near[1].first;
            BoneWeight w;
            w.boneIndex0 = near[0].second, w.weight0 = a / (a + b);
            w.boneIndex1 = near[1].second, w.weight1 = b / (a + b);
            weights.push_back(w);
        }
        body.mesh->SetBoneWeights(weights);
        std::vector<Matrix4x4> poses;
        // A bind pose takes a point from mesh space into the bone's space at rest. It has to be
        // taken here, after the heights are set and before any Pose(); with it, an unmoved
        // skeleton skins each vertex back to where it was.
        for (engine::Transform* bone : bones) poses.push_back(bone->WorldToLocalMatrix() * bodyObject->GetTransform().LocalToWorldMatrix());
        body.mesh->SetBindposes(poses);
        bodyRenderer = bodyObject->AddComponent<engine::SkinnedMeshRenderer>();
        bodyRenderer->SetSharedMesh(body.mesh.get());
        bodyRenderer->SetBones(bones);
        bodyRenderer->SetRootBone(bonesMap["body"]);
        tree = std::make_unique<FastKDTree>(body.kdTreeBytes);
        // Built once the mesh has its weights and bind poses and the tree exists, since both are
        // handed to it.
        tables = DovinaBaseModelTables::Build(body.boneNames, body.boneParents, *body.mesh, {}, tree.get());
        // The default rig has a deformation list, which the garment skeleton test relies on to get
        // its scale bones. The dress test clears it for one variant.
        metadata->Deformations = std::vector<DovinaMetadata::DeformationItem>{DovinaMetadata::DeformationItem("spine_scale")};
    }

    engine::SkinnedMeshRenderer* BodyRenderer() override { return bodyRenderer; }
    engine::SkinnedMeshRenderer* ShownRenderer() override { return bodyRenderer; }
    std::vector<engine::Transform*> Bones() override { return bones; }
    engine::Transform* RootBone() override { return bonesMap["body"]; }
    engine::Transform* ContextTransform() override { return &avatar->GetTransform(); }
    const std::unordered_map<std::string, engine::Transform*>& BonesMap() override { return bonesMap; }
    const DovinaBaseModelTables& BaseModelTables() override { return tables; }
    const DovinaMetadata& Metadata() override { return *metadata; }
    // The two interfaces declare this method with and without const. Those are separate virtual
    // functions, so each has its own override and both must give the same answer.
    bool UsesBodyMaskTexture() override { return false; }
    IDovinaLODContext* SwingContext() override { return nullptr; }
    void AddColorDependency(DovinaPropertyFlag) override {}
    void RemoveColorDependency(DovinaPropertyFlag) override {}

    engine::SkinnedMeshRenderer* ModifierBodyRenderer() override { return bodyRenderer; }
    engine::Transform* ModifierRootTransform() override { return &avatar->GetTransform(); }
    const std::unordered_map<std::string, engine::Transform*>& ModifierBonesMap() override { return bonesMap; }
    std::int64_t LastUpdatedFrame() const override { return -1; }
    DovinaLODFlags ModifierLODFlags() const override { return DovinaLODFlags::None; }
    std::vector<IDovinaDeformable*> ModifierDeformables() override { return {}; }
    bool UsesBodyMaskTexture() const override { return false; }
    void UpdateBodyMaskTexture(const std::vector<bool>&, const std::vector<std::vector<std::uint32_t>>&, const std::vector<engine::Vector2>&) override {}
    const std::unordered_map<std::string, int>& BaseBlendShapeIndexes() override { return noIndexes; }
    const std::vector<std::vector<std::uint32_t>>& OriginalTriangles() const override { return noTriangles; }
    // These two stay empty. They are members because the overrides above return references, which
    // must remain valid after the call.
    std::unordered_map<std::string, int> noIndexes;
    std::vector<std::vector<std::uint32_t>> noTriangles;

    // Bends, shifts and swells the body: a spine turn, a wider waist, a raised chest.
    void Pose() {
        // Added to the rest position, because hips already stands at its height and a plain
        // assignment would drop the body to its parent. The rotations and scales below can be set
        // outright: the bones were created without any.
        bonesMap["hips"]->SetLocalPosition(bonesMap["hips"]->LocalPosition() + Vector3{0.02f, -0.01f, 0.03f});
        bonesMap["spine"]->SetLocalEulerAngles({8, 25, -12});
        // The scale bones get uneven scales, so an item that follows only the plain bones ends up
        // visibly away from the body around the waist, chest and hips.
        bonesMap["spine_scale"]->SetLocalScale({1.3f, 1.0f, 1.25f});
        bonesMap["chest_scale"]->SetLocalScale({0.9f, 1.1f, 0.9f});
        bonesMap["hips_scale"]->SetLocalScale({1.15f, 1.0f, 1.15f});
        bonesMap["neck"]->SetLocalEulerAngles({-10, 0, 5});
    }

    // Takes the payload through its sprite form and back through the parser, so the tests work on
    // values that have passed both encoding and decoding. The result holds a body vertex index and
    // a rest position for each garment vertex.
    DovinaExtraValue::SerializedValue Band() const {
        return DovinaExtraValue::Parse(DovinaExtraValue::EncodeToSprite(body.extraValuePayload)->GetRawTextureData());
    }
};

// Linear blend skinning by bone names: p through each named bone's current placement times its
// bind pose, weighted; the renderer sits at the origin, so world and renderer space agree.
Vector3 Skin(const Vector3& p, const std::vector<std::pair<engine::Transform*, Matrix4x4>>& bones, const BoneWeight& w) {
    const int idx[4] = {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3};
    const float wt[4] = {w.weight0, w.weight1, w.weight2, w.weight3};
    Vector3 out{0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        // An unused slot is skipped before its index is looked up, so only slots that carry weight
        // need a valid bone index.
        if (wt[i] == 0) continue;
        const auto& [bone, bind] = bones[static_cast<std::size_t>(idx[i])];
        // The bind pose is applied first and the bone's current matrix second; swapped, the bone
        // would turn the point about the wrong origin. Nothing is normalised, so the weights must
        // sum to one: with 0.75 on a bone that moved by 0.04 and 0.25 on one at rest, the point
        // moves by 0.03.
        out = out + (bone->LocalToWorldMatrix() * bind).MultiplyPoint3x4(p) * wt[i];
    }
    return out;
}

TEST(DovinaWearable, AGarmentWithoutBonesFollowsTheBodysPose) {
    Rig rig;
    const auto band = std::make_shared<const DovinaExtraValue::SerializedValue>(rig.Band());
    // Both arrays are dereferenced further down, so a payload without them has to end the test
    // here.
    ASSERT_TRUE(band->SecondIntValues && band->Vector3Values);
    auto mesh = std::make_unique<engine::Mesh>("band");
    mesh->SetVertices(*band->Vector3Values);
    engine::Object* item = rig.scene.CreateObject("band", &rig.avatar->GetTransform());
    // The renderer gets a mesh but no bones, and the mesh no weights. Whatever skinning it has
    // after InitializeDeformer() was therefore put there by the wearable.
    auto* renderer = item->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(mesh.get());
    DovinaWearable wearable(rig, *renderer, band);
    // Set before InitializeDeformer(), so that the setup already runs with the item's kind known.
    wearable.propertyFlag = DovinaPropertyFlag::ClothesTop;
    wearable.InitializeDeformer();
    ASSERT_TRUE(wearable.Initialized());
    EXPECT_FALSE(wearable.IsBoneIncluded());
    // The garment now has as many bones as the body, though it brought none. IsBoneIncluded()
    // still reports how it came.
    ASSERT_EQ(renderer->BoneCount(), rig.bones.size());

    rig.Pose();
    engine::Mesh baked;
    renderer->BakeMesh(baked);
    std::vector<std::pair<engine::Transform*, Matrix4x4>> bodyBones;
    // Bones and bind poses are paired by index. The bones are read live and so carry the new pose,
    // while the bind poses still describe the rest state.
    for (std::size_t i = 0; i < rig.bones.size(); ++i) bodyBones.emplace_back(rig.bones[i], rig.body.mesh->Bindposes()[i]);
    const auto& corr = *band->SecondIntValues;
    ASSERT_EQ(baked.Vertices().size(), corr.size());
    double worst = 0;
    for (std::size_t i = 0; i < corr.size(); ++i) {
        // The expected place is computed independently of the renderer: the garment vertex's own
        // rest position, moved by the weights of the body vertex it corresponds to. Using the body
        // vertex's position instead would lose the garment's distance from the skin.
        const Vector3 want = Skin((*band->Vector3Values)[i], bodyBones, rig.body.mesh->BoneWeights()[static_cast<std::size_t>(corr[i])]);
        // Keeping the largest error rather than an average lets one badly skinned vertex fail the
        // test.
        worst = std::max(worst, static_cast<double>((baked.Vertices()[i] - want).Magnitude()));
    }
    EXPECT_LT(worst, 1e-4);
    // The pose moved it: a comparison with the rest pose would not pass by accident.
    EXPECT_GT((baked.Vertices()[0] - (*band->Vector3Values)[0]).Magnitude(), 1e-3f);
}

TEST(DovinaCloth, AGarmentSkeletonTakesTheBodysScaleBonesAndFollowsItsScaledPose) {
    Rig rig;
    const auto band = std::make_shared<const DovinaExtraValue::SerializedValue>(rig.Band());
    // The garment's own skeleton: hips, spine and chest where the body has them, no scale bones.
    engine::Object* item = rig.scene.CreateObject("top", &rig.avatar->GetTransform());
    const std::vector<std::string> own = {"hips", "spine", "chest"};
    std::vector<engine::Transform*> garmentBones;
    std::vector<Matrix4x4> garmentPoses;
    // Each bone becomes the parent of the next, giving the chain hips, spine, chest. As every
    // parent is placed before its child is created, the world positions match the body's.
    engine::Transform* parent = &item->GetTransform();
    for (const auto& name : own) {
        engine::Object* bone = rig.scene.CreateObject(name, parent);
        bone->GetTransform().SetPosition(rig.bonesMap[name]->Position());
        garmentBones.push_back(&bone->GetTransform());
        garmentPoses.push_back(bone->GetTransform().WorldToLocalMatrix() * item->GetTransform().LocalToWorldMatrix());
        parent = &bone->GetTransform();
    }
    auto mesh = std::make_unique<engine::Mesh>("top");
    mesh->SetVertices(*band->Vector3Values);
    BoneWeight onSpine;
    // Every vertex starts fully on bone 1, the garment's spine. Any influence of a scale bone
    // after setup can only come from the weight transfer.
    onSpine.boneIndex0 = 1, onSpine.weight0 = 1;
    mesh->SetBoneWeights(std::vector<BoneWeight>(band->Vector3Values->size(), onSpine));
    mesh->SetBindposes(garmentPoses);
    auto* renderer = item->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(mesh.get());
    renderer->SetBones(garmentBones);
    renderer->SetRootBone(garmentBones[0]);

    DovinaCloth cloth(rig, *renderer, band);
    cloth.propertyFlag = DovinaPropertyFlag::ClothesTop;
    cloth.InitializeDeformer();
    ASSERT_TRUE(cloth.AutoRiggingEnabled());
    // hips_scale, spine_scale and chest_scale hang below the garment's own hips, spine and chest.
    ASSERT_EQ(renderer->BoneCount(), 6u);
    std::vector<std::string> names;
    for (engine::Transform* bone : renderer->Bones()) names.push_back(bone->GetObject().Name());
    // The garment's own three bones keep indexes 0 to 2, so weights that were not transferred
    // still point at the right bones. The scale bones are appended behind them, here from the
    // chest down to the hips.
    EXPECT_EQ(names, (std::vector<std::string>{"hips", "spine", "chest", "chest_scale", "spine_scale", "hips_scale"}));
    for (engine::Transform* bone : renderer->Bones()) EXPECT_EQ(bone, rig.bonesMap[bone->GetObject().Name()]) << "swapped for the body's";
    // Weights and bind poses are changed on the copy, so the mesh the renderer was given can still
    // serve another item.
    EXPECT_NE(renderer->SharedMesh(), mesh.get()) << "a private copy";

    rig.Pose();
    engine::Mesh baked;
    renderer->BakeMesh(baked);
    std::vector<std::pair<engine::Transform*, Matrix4x4>> bodyBones, itemBones;
    for (std::size_t i = 0; i < rig.bones.size(); ++i) bodyBones.emplace_back(rig.bones[i], rig.body.mesh->Bindposes()[i]);
    // Read from the renderer's current mesh, since the original has bind poses for three bones
    // only and the renderer now has six.
    const auto& bindposes = renderer->SharedMesh()->Bindposes();
    for (std::size_t i = 0; i < renderer->BoneCount(); ++i) itemBones.emplace_back(renderer->Bones()[i], bindposes[i]);
    const auto& corr = *band->SecondIntValues;
    int transferred = 0;
    double worst = 0;
    for (std::size_t i = 0; i < corr.size(); ++i) {
        const BoneWeight& bw = rig.body.mesh->BoneWeights()[static_cast<std::size_t>(corr[i])];
        auto nameOf = [&](int b) { return rig.body.boneNames[static_cast<std::size_t>(b)]; };
        auto has = [&](const std::string& n) { return std::count(names.begin(), names.end(), n) > 0; };
        // Looking at the first two slots is enough, because the rig weights each body vertex to
        // exactly two bones. A scale bone counts only if the garment has it too.
        const bool onScale = (nameOf(bw.boneIndex0).ends_with("_scale") && has(nameOf(bw.boneIndex0))) ||
                             (nameOf(bw.boneIndex1).ends_with("_scale") && has(nameOf(bw.boneIndex1)));
        // On scale-bone skin the garment moves with the body's weights, a body bone it lacks read as
        // its first bone; elsewhere with its own spine.
        auto bodyIndex = [&](int b) {
            // For a body vertex on upperLeg_L and hips_scale, the garment has no upperLeg_L, so
            // that share goes to hips while hips_scale stays as it is.
            const std::string n = has(nameOf(b)) ? nameOf(b) : std::string("hips");
            return static_cast<int>(std::find(rig.body.boneNames.begin(), rig.body.boneNames.end(), n) - rig.body.boneNames.begin());
        };
        BoneWeight mapped = bw;
        mapped.boneIndex0 = bodyIndex(bw.boneIndex0), mapped.boneIndex1 = bodyIndex(bw.boneIndex1);
        // Transferred vertices are checked against the body's bones and bind poses, the others
        // against the garment's own bind poses with the full weight on spine. Both sets use the
        // same transforms after the swap, so one pose drives both.
        const Vector3 want = onScale ? Skin((*band->Vector3Values)[i], bodyBones, mapped) : Skin((*band->Vector3Values)[i], itemBones, onSpine);
        transferred += onScale;
        worst = std::max(worst, static_cast<double>((baked.Vertices()[i] - want).Magnitude()));
    }
    // Without at least one transferred vertex, the comparison would only cover the plain spine
    // case and say nothing about the transfer.
    EXPECT_GT(transferred, 0);
    EXPECT_LT(worst, 1e-4);
}

TEST(DovinaCloth, ADressWithItsOwnScaleBoneOrNoDeformationsIsLeftAsItCame) {
    // Variant 0 brings a bone named iScale_L, the other two bring spine_scale, and variant 2 also
    // has no deformation list. A new rig per round keeps the bones swapped or moved by one item
    // out of the next.
    for (int variant = 0; variant < 3; ++variant) {
        Rig rig;
        if (variant == 2) rig.metadata->Deformations.reset();
        const auto band = std::make_shared<const DovinaExtraValue::SerializedValue>(rig.Band());
        engine::Object* item = rig.scene.CreateObject("dress", &rig.avatar->GetTransform());
        engine::Object* hips = rig.scene.CreateObject("hips", &item->GetTransform());
        engine::Object* extra = rig.scene.CreateObject(variant == 0 ? "iScale_L" : "spine_scale", &hips->GetTransform());
        engine::Object* spine = rig.scene.CreateObject("spine", &hips->GetTransform());
        auto mesh = std::make_unique<engine::Mesh>("dress");
        mesh->SetVertices(*band->Vector3Values);
        // The initialiser lists the four weights first and the four bone indexes after them, so
        // this puts everything on bone 0, the dress's hips.
        mesh->SetBoneWeights(std::vector<BoneWeight>(band->Vector3Values->size(), BoneWeight{1, 0, 0, 0, 0, 0, 0, 0}));
        mesh->SetBindposes({Matrix4x4::Identity(), Matrix4x4::Identity(), Matrix4x4::Identity()});
        auto* renderer = item->AddComponent<engine::SkinnedMeshRenderer>();
        renderer->SetSharedMesh(mesh.get());
        renderer->SetBones({&hips->GetTransform(), &extra->GetTransform(), &spine->GetTransform()});
        DovinaCloth cloth(rig, *renderer, band);
        cloth.propertyFlag = DovinaPropertyFlag::ClothesDress;
        cloth.InitializeDeformer();
        EXPECT_FALSE(cloth.AutoRiggingEnabled()) << variant;
        // Still the three bones the dress came with: no scale bone of the body was appended.
        EXPECT_EQ(renderer->BoneCount(), 3u) << variant;
    }
}

TEST(DovinaCloth, FarVerticesKeepTheirWeightsAndTheTransferGoesOnWithWeightsSummingToOne) {
    // Base bones: 0 root, 1 spine, 2 spine_scale (scaled); the garment maps them to 0, 3, 5.
    const std::vector<BoneWeight> base = {
        {0.5f, 0.5f, 0, 0, 1, 2, 0, 0},  // on the scale bone
        {1.0f, 0, 0, 0, 1, 0, 0, 0},     // no scale bone
    };
    // Indexed by body bone, as is remap below. Only body bone 2 is a scale bone, and it becomes
    // bone 5 of the garment.
    const std::vector<bool> scaled = {false, false, true};
    const std::vector<int> remap = {0, 3, 5};
    // Bone 4 is no target of remap, so any weight found on it afterwards is the garment's own
    // share. Bone 3 receives weight from both sides.
    const BoneWeight own{0.7f, 0.3f, 0, 0, 3, 4, 0, 0};
    std::vector<BoneWeight> weights(6, own);
    // One case per vertex: on the body, nothing found (-1), part of the way out, over skin without
    // a scale bone, close to the bound, and an index beyond the two entries of base.
    const std::vector<int> nearest = {0, -1, 0, 1, 0, 7};
    const std::vector<float> distances = {0.0f, 0.03f, 0.0075f, 0.0f, 0.029f, 0.0f};
    // Changes the weights in place. The far vertex sits at index 1, ahead of others that must
    // change, so stopping at it instead of passing over it would show in the later checks.
    DovinaCloth::TransferWeights(weights, nearest, distances, base, scaled, remap);

    auto sum = [](const BoneWeight& w) { return w.weight0 + w.weight1 + w.weight2 + w.weight3; };
    for (std::size_t k = 0; k < weights.size(); ++k) EXPECT_NEAR(sum(weights[k]), 1.0f, 1e-6f) << k;
    // At distance 0 the body's weights replace the garment's completely, with body bones 1 and 2
    // renumbered to 3 and 5.
    EXPECT_EQ(weights[0], (BoneWeight{0.5f, 0.5f, 0, 0, 3, 5, 0, 0})) << "on the body: its weights";
    EXPECT_EQ(weights[1], own) << "no body vertex within the bound";
    EXPECT_EQ(weights[3], own) << "no scale bone under it";
    EXPECT_EQ(weights[5], own) << "a body vertex the base does not have";
    // The vertex after the far one is still transferred: at 0.0075 the body counts 0.75.
    auto weightOf = [](const BoneWeight& w, int bone) {
        // Adds up all four slots, so the checks depend neither on the order of the slots nor on
        // whether a bone shared by both sides was merged into one.
        float total = 0;
        if (w.boneIndex0 == bone) total += w.weight0;
        if (w.boneIndex1 == bone) total += w.weight1;
        if (w.boneIndex2 == bone) total += w.weight2;
        if (w.boneIndex3 == bone) total += w.weight3;
        return total;
    };
    // The body's share of 0.75 fits 1 - 0.0075 / 0.03. Half of it goes to each of its two bones,
    // which makes 0.375 on bone 5.
    EXPECT_NEAR(weightOf(weights[2], 5), 0.375f, 1e-6f);
    // Bone 3 gets the body's 0.375 plus 0.25 * 0.7 = 0.175 from the garment, 0.55 in all. With
    // 0.375 on bone 5 and 0.075 on bone 4 the sum is 1.
    EXPECT_NEAR(weightOf(weights[2], 3), 0.375f + 0.25f * 0.7f, 1e-6f);
    EXPECT_NEAR(weightOf(weights[2], 4), 0.25f * 0.3f, 1e-6f);
    // Near the bound the garment's own weights lead.
    EXPECT_GT(weightOf(weights[4], 4), weightOf(weights[4], 5));
}

TEST(DovinaCloth, OneRolledArmBoneMarksAnAPoseGarment) {
    engine::Scene scene;
    engine::Object* arm = scene.CreateObject("upperArm_L");
    engine::Object* spine = scene.CreateObject("spine");
    // A bind pose is the inverse of the bone's rest placement, so the rotation is inverted to
    // describe a bone that rests rolled by the given angles.
    auto bindOf = [](const Vector3& euler) { return Matrix4x4::Rotate(engine::Quaternion::Euler(euler)).Inverse(); };
    // A bone without a matching bind pose gives false, so the two lists may differ in length.
    EXPECT_FALSE(DovinaCloth::IsAPose({&arm->GetTransform()}, {}));
    // A roll of 30 degrees is still no A-pose and 50 degrees is; the limit lies somewhere between
    // the two.
    EXPECT_FALSE(DovinaCloth::IsAPose({&arm->GetTransform()}, {bindOf({0, 0, 30})}));
    EXPECT_TRUE(DovinaCloth::IsAPose({&arm->GetTransform()}, {bindOf({0, 0, 50})}));
    EXPECT_FALSE(DovinaCloth::IsAPose({&spine->GetTransform()}, {bindOf({0, 0, 50})})) << "not an arm bone";
    // A missing bone is passed over, even though its bind pose alone would qualify.
    EXPECT_FALSE(DovinaCloth::IsAPose({nullptr}, {bindOf({0, 0, 50})}));
}

TEST(DovinaWearable, TwoItemsFromOneTemplateGetTheSameOffsets) {
    Rig rig;
    // Offsets with zero components are still a morph when the vector is not zero.
    auto shared = std::make_shared<DovinaExtraValue::SerializedValue>();
    // Offset i belongs to body vertex i, which lets the morph check below use the same index for
    // both.
    shared->SecondIntValues = std::vector<std::int32_t>{0, 1, 2};
    shared->Vector3Values = std::vector<Vector3>{{0.6f, 0.0f, 0.0f}, {0.5f, 0.1f, 0.0f}, {0.5f, 0.0f, 0.2f}};
    // Copied before any item sees the shared values, for the comparison at the end.
    const auto templateValues = *shared->Vector3Values;
    engine::Object* holder = rig.scene.CreateObject("holder", &rig.avatar->GetTransform());
    // The stored vectors include the item's place at x = 0.5, which has to be subtracted: 0.6 -
    // 0.5 leaves the wanted 0.1 for the first one.
    holder->GetTransform().SetPosition({0.5f, 0, 0});
    auto mesh = std::make_unique<engine::Mesh>("item");
    mesh->SetVertices({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    std::vector<std::unique_ptr<DovinaWearable>> items;
    for (int i = 0; i < 2; ++i) {
        engine::Object* part = rig.scene.CreateObject("item", &holder->GetTransform());
        auto* renderer = part->AddComponent<engine::SkinnedMeshRenderer>();
        renderer->SetSharedMesh(mesh.get());
        // Both items get the same shared object. If the first subtracted its origin in place, the
        // second would subtract it again and arrive at -0.4 instead of 0.1.
        items.push_back(std::make_unique<DovinaWearable>(rig, *renderer, shared));
        items.back()->InitializeDeformer();
    }
    // Checked before the dereferences below, as an item without a morph may have no offsets to
    // return.
    ASSERT_TRUE(items[0]->MorphOffsets() && items[1]->MorphOffsets());
    EXPECT_EQ(*items[0]->MorphOffsets(), *items[1]->MorphOffsets());
    const std::vector<Vector3> want = {{0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.2f}};
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_LT(((*items[0]->MorphOffsets())[i] - want[i]).Magnitude(), 1e-6f) << i;
    EXPECT_EQ(*shared->Vector3Values, templateValues) << "the template's values stay";
    EXPECT_TRUE(items[0]->IsVertexMorphable());

    // The morph puts each vertex at its body vertex plus its offset.
    std::vector<Vector3> out(3);
    items[1]->ApplyMorph(out, rig.body.mesh->Vertices());
    for (std::size_t i = 0; i < 3; ++i) EXPECT_LT((out[i] - (rig.body.mesh->Vertices()[i] + want[i])).Magnitude(), 1e-6f);

    // These vectors are not zero as stored, but each equals the item's origin and becomes zero
    // once that is subtracted. Whether an item can morph is thus decided on the result and not on
    // the stored values.
    shared->Vector3Values = std::vector<Vector3>{{0.5f, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}};
    engine::Object* flat = rig.scene.CreateObject("flat", &holder->GetTransform());
    auto* renderer = flat->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(mesh.get());
    DovinaWearable still(rig, *renderer, shared);
    still.InitializeDeformer();
    EXPECT_FALSE(still.IsVertexMorphable()) << "every offset zero after the origin";
}

TEST(DovinaWearable, AnItemWithMorphOffsetsButTooFewBodyVerticesIsRefusedAndKeepsItsShape) {
    Rig rig;
    auto values = std::make_shared<DovinaExtraValue::SerializedValue>();
    // Two body indexes against three offsets and three mesh vertices: the last vertex has no body
    // vertex to follow.
    values->SecondIntValues = std::vector<std::int32_t>{0, 1};
    values->Vector3Values = std::vector<Vector3>{{0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}};
    engine::Object* part = rig.scene.CreateObject("short item", &rig.avatar->GetTransform());
    auto mesh = std::make_unique<engine::Mesh>("item");
    const std::vector<Vector3> vertices = {{0.1f, 1, 0}, {0.2f, 1, 0}, {0.3f, 1, 0}};
    mesh->SetVertices(vertices);
    auto* renderer = part->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(mesh.get());
    DovinaWearable item(rig, *renderer, values);
    DovinaModifierContext modifiers(static_cast<IDovinaModifierContextOwner&>(rig));
    // Has to stay alive while the modifier is applied, so it is held in a named variable; a
    // temporary would end the pass at once.
    DovinaDisposableScope pass = modifiers.Begin(false);
    std::string refused;
    // The text is kept so that the counts in it can be checked. If nothing is thrown, refused
    // stays empty and the search below fails the test.
    try {
        item.ApplyModifier(modifiers);
    } catch (const std::exception& e) {
        refused = e.what();
    }
    EXPECT_NE(refused.find("2 of its 3 vertices"), std::string::npos) << "[" << refused << "]";
    ASSERT_NE(renderer->SharedMesh(), nullptr);
    // The refusal must leave the mesh as it was. A partly applied morph would have changed the
    // vertices before the exception.
    EXPECT_EQ(renderer->SharedMesh()->Vertices(), vertices) << "not collapsed onto the origin";
}

TEST(DovinaWearable, VertexBonesArePlacedOnTheBakedBodyAfterTheUpdate) {
    struct Name {
        const char* name;
        // Empty for a name that does not denote a vertex bone, which keeps that case apart from
        // the valid index 0.
        std::optional<int> vertex;
    };
    // A name needs something before _vertex_ and nothing but digits after it. For a_vertex_12b the
    // whole name is rejected rather than read as 12.
    for (const Name& n : {Name{"pin_vertex_5", 5}, Name{"_vertex_3", std::nullopt}, Name{"x_vertex_abc", std::nullopt},
                          Name{"x_vertex_", std::nullopt}, Name{"a_vertex_12b", std::nullopt}, Name{"ab_vertex_0", 0}}) {
        EXPECT_EQ(DovinaWearable::VertexIndexOfBoneName(n.name), n.vertex) << n.name;
    }
    // Both kinds get the same item; only the earring is expected to have its pin moved onto the
    // body.
    for (DovinaPropertyFlag flag : {DovinaPropertyFlag::AccessoryEarring, DovinaPropertyFlag::AccessoryNecklace}) {
        Rig rig;
        engine::Object* item = rig.scene.CreateObject("earring", &rig.avatar->GetTransform());
        engine::Object* spine = rig.scene.CreateObject("spine", &item->GetTransform());
        // The name ties this bone to body vertex 40, the one looked up in the baked body below.
        engine::Object* pin = rig.scene.CreateObject("pin_vertex_40", &spine->GetTransform());
        pin->GetTransform().SetLocalPosition({0.1f, 0, 0});
        auto mesh = std::make_unique<engine::Mesh>("earring");
        mesh->SetVertices({{0, 0, 0}});
        mesh->SetBoneWeights({BoneWeight{1, 0, 0, 0, 1, 0, 0, 0}});
        mesh->SetBindposes({Matrix4x4::Identity(), Matrix4x4::Identity()});
        auto* renderer = item->AddComponent<engine::SkinnedMeshRenderer>();
        renderer->SetSharedMesh(mesh.get());
        renderer->SetBones({&spine->GetTransform(), &pin->GetTransform()});
        DovinaWearable wearable(rig, *renderer, std::make_shared<DovinaExtraValue::SerializedValue>());
        wearable.propertyFlag = flag;
        wearable.InitializeDeformer();
        EXPECT_EQ(renderer->Bones()[0], rig.bonesMap["spine"]);
        // The body has no bone of this name, so the pin cannot be swapped as spine was. It is
        // moved under the body's spine instead and counted as the one extra transform.
        EXPECT_EQ(pin->GetTransform().Parent(), rig.bonesMap["spine"]) << "moved under the body's spine";
        EXPECT_EQ(pin->GetTransform().LocalPosition().x, 0.1f) << "its local pose kept";
        EXPECT_EQ(wearable.ExtraTransformCount(), 1u);
        EXPECT_EQ(wearable.VertexBoneCount(), 1u);
        rig.Pose();
        DovinaModifierContext modifier(static_cast<IDovinaModifierContextOwner&>(rig));
        EXPECT_EQ(wearable.NeedBakedModifier(), flag != DovinaPropertyFlag::AccessoryNecklace);
        // Called for the necklace too, although it reports no need for it: the call must then
        // leave the pin where its parent bone carries it.
        wearable.ApplyBakedModifier(modifier);
        engine::Mesh baked;
        // Baked after Pose(), so vertex 40 is compared in its posed place. The body renderer sits
        // at the origin, which lets the baked position be compared with a world position.
        rig.bodyRenderer->BakeMesh(baked);
        const float distance = (pin->GetTransform().Position() - baked.Vertices()[40]).Magnitude();
        if (flag == DovinaPropertyFlag::AccessoryNecklace) {
            EXPECT_GT(distance, 1e-3f);
        } else {
            EXPECT_LT(distance, 1e-5f);
        }
        wearable.Dispose();
        // After Dispose() the item no longer keeps track of the pin it had placed in the body's
        // skeleton.
        EXPECT_EQ(wearable.ExtraTransformCount(), 0u);
    }
}

TEST(DovinaWearable, ExpressionsDeformationsAndTransformationsComeFromTheRootBonesChildren) {
    Rig rig;
    engine::Object* item = rig.scene.CreateObject("hat", &rig.avatar->GetTransform());
    engine::Object* root = rig.scene.CreateObject("itemRoot", &item->GetTransform());
    engine::Object* head = rig.scene.CreateObject("head", &root->GetTransform());
    auto child = [&](engine::Object* parent, const char* name) { return rig.scene.CreateObject(name, &parent->GetTransform()); };
    engine::Object* expressions = child(root, "expressions");
    // The leading underscore is dropped to get the body bone's name, while _root stands for the
    // avatar itself. The local position is the amount the expression adds to that target.
    child(expressions, "_head")->GetTransform().SetLocalPosition({0, 0.05f, 0});
    child(expressions, "_root")->GetTransform().SetLocalPosition({0, 0.01f, 0});
    child(expressions, "_nobody")->GetTransform().SetLocalPosition({1, 0, 0});
    engine::Object* deformations = child(root, "deformations");
    child(deformations, "_spine")->GetTransform().SetLocalScale({1.2f, 1, 1});
    // Here _root turns into the deformation name @, as checked below.
    child(deformations, "_root");
    engine::Object* transformations = child(root, "transformations");
    child(transformations, "anchor")->GetTransform().SetLocalPosition({0, 1.5f, 0});
    // A child with this name is enough to make IgnoresTransform() true; its own placement is left
    // at the default.
    child(transformations, "ignore");

    auto mesh = std::make_unique<engine::Mesh>("hat");
    mesh->SetVertices({{0, 1.5f, 0}});
    mesh->SetBoneWeights({BoneWeight{1, 0, 0, 0, 0, 0, 0, 0}});
    mesh->SetBindposes({Matrix4x4::Identity()});
    auto* renderer = item->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(mesh.get());
    renderer->SetBones({&head->GetTransform()});
    renderer->SetRootBone(&root->GetTransform());
    // There is no InitializeDeformer() call in this test, so the checks below see what the
    // constructor and the getters have set up.
    DovinaWearable wearable(rig, *renderer, nullptr);
    auto* items = wearable.Deformations();
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].name, "spine");
    EXPECT_FLOAT_EQ((*items)[0].scaleX, 1.2f);
    EXPECT_EQ((*items)[1].name, "@");
    EXPECT_EQ(wearable.ExpressionTargetCount(), 2u) << "a name without a body bone is dropped";
    EXPECT_TRUE(wearable.IgnoresTransform());
    EXPECT_EQ(renderer->Bones()[0], rig.bonesMap["head"]);

    DovinaModifierContext modifier(static_cast<IDovinaModifierContextOwner&>(rig));
    // Taken before the pass, because the expression is added to the pose and only the difference
    // is known.
    const Vector3 headBefore = rig.bonesMap["head"]->LocalPosition(), rootBefore = rig.avatar->GetTransform().LocalPosition();
    {
        // Begin opens the pass, ApplyModifier adds the item's share and Execute carries it out.
        // The inner block ends the pass before the results are read.
        auto scope = modifier.Begin(false);
        wearable.ApplyModifier(modifier);
        modifier.Execute(true);
    }
    // The head moved by exactly the offset of _head, so its rest height was kept. The next check
    // is the same for _root, which moves the avatar's own transform by 0.01.
    EXPECT_NEAR(rig.bonesMap["head"]->LocalPosition().y - headBefore.y, 0.05f, 1e-6f);
    EXPECT_NEAR(rig.avatar->GetTransform().LocalPosition().y - rootBefore.y, 0.01f, 1e-6f);
}

TEST(DovinaWearable, AnItemAnimatedOnItsOwnCopiesTheBodyBonesPoses) {
    Rig rig;
    engine::Object* item = rig.scene.CreateObject("tail", &rig.avatar->GetTransform());
    // The animator makes the item drive its own bones, so they are neither swapped for the body's
    // nor moved under them.
    item->AddComponent<engine::Animator>();
    engine::Object* root = rig.scene.CreateObject("hips", &item->GetTransform());
    engine::Object* spine = rig.scene.CreateObject("spine", &root->GetTransform());
    engine::Object* tip = rig.scene.CreateObject("tip", &spine->GetTransform());
    auto mesh = std::make_unique<engine::Mesh>("tail");
    mesh->SetVertices({{0, 0, 0}});
    mesh->SetBoneWeights({BoneWeight{1, 0, 0, 0, 0, 0, 0, 0}});
    mesh->SetBindposes({Matrix4x4::Identity()});
    auto* renderer = item->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(mesh.get());
    // Only tip is a bone of the renderer. The two mappings expected below must therefore come from
    // the hierarchy under the root bone and not from the renderer's list.
    renderer->SetBones({&tip->GetTransform()});
    renderer->SetRootBone(&root->GetTransform());
    DovinaWearable wearable(rig, *renderer, nullptr);
    wearable.InitializeDeformer();
    EXPECT_EQ(wearable.JointMappingCount(), 2u) << "hips and spine";
    EXPECT_EQ(tip->GetTransform().Parent(), &spine->GetTransform()) << "an animated item keeps its bones";
    // Posed after the mapping was made, so the copy has to read the body's bones when it is
    // applied.
    rig.Pose();
    DovinaModifierContext modifier(static_cast<IDovinaModifierContextOwner&>(rig));
    {
        auto scope = modifier.Begin(false);
        wearable.ApplyModifier(modifier);
        modifier.Execute(true);
    }
    // Local values are compared for exact equality, as they are copied and not computed. Pose()
    // turns the spine by 25 degrees about y and shifts hips by 0.02 in x, so joints left untouched
    // would not match.
    EXPECT_EQ(spine->GetTransform().LocalRotation().y, rig.bonesMap["spine"]->LocalRotation().y);
    EXPECT_EQ(root->GetTransform().LocalPosition().x, rig.bonesMap["hips"]->LocalPosition().x);
}

TEST(DovinaGlasses, TheFrameIsMeasuredBetweenItsEarAnchorsAndScaledByHalfTheDifference) {
    struct Case {
        float d, p, w, f;
    };
    // The results fit 1 + (d / p / w - 1) / 2: the first case has 0.2 / 1 / 0.1 = 2 and gives 1.5,
    // the third has 0.5 and gives 0.75. A w of zero or below gives 1, which avoids the division.
    for (const Case& c : {Case{0.2f, 1, 0.1f, 1.5f}, Case{0.1f, 1, 0.1f, 1}, Case{0.05f, 1, 0.1f, 0.75f}, Case{0.2f, 2, 0.1f, 1},
                          Case{0.2f, 1, 0, 1}, Case{0.2f, 1, -1, 1}}) {
        EXPECT_FLOAT_EQ(DovinaGlasses::ScaleFactor(c.d, c.p, c.w), c.f) << c.d << " " << c.p << " " << c.w;
    }
    Rig rig;
    engine::Object* item = rig.scene.CreateObject("glasses", &rig.avatar->GetTransform());
    engine::Object* head = rig.scene.CreateObject("head", &item->GetTransform());
    engine::Object* center = rig.scene.CreateObject("glasses_Center", &head->GetTransform());
    engine::Object* leftHinge = rig.scene.CreateObject("hingeL", &center->GetTransform());
    engine::Object* rightHinge = rig.scene.CreateObject("hingeR", &center->GetTransform());
    // The ear anchors sit right at their hinges, so the width between them is 0.07 + 0.07 = 0.14.
    leftHinge->GetTransform().SetLocalPosition({0.07f, 0, 0});
    rightHinge->GetTransform().SetLocalPosition({-0.07f, 0, 0});
    // The two anchors are spelled in different case on purpose of the lookup, which has to find
    // both for the width to come out.
    rig.scene.CreateObject("temple_LeftEar", &leftHinge->GetTransform());
    rig.scene.CreateObject("temple_RIGHTEAR", &rightHinge->GetTransform());
    auto mesh = std::make_unique<engine::Mesh>("glasses");
    mesh->SetVertices({{0, 0, 0}});
    mesh->SetBoneWeights({BoneWeight{1, 0, 0, 0, 0, 0, 0, 0}});
    mesh->SetBindposes({Matrix4x4::Identity()});
    auto* renderer = item->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(mesh.get());
    renderer->SetBones({&head->GetTransform()});
    DovinaGlasses glasses(rig, *renderer, nullptr);
    // The width is already known before InitializeDeformer() runs.
    EXPECT_NEAR(glasses.GlassesWidth(), 0.14f, 1e-6f);
    EXPECT_EQ(glasses.CenterAnchor(), &center->GetTransform());
    EXPECT_FALSE(glasses.CanAutoRigging());
    EXPECT_FALSE(glasses.CanVertexMorph());
    glasses.InitializeDeformer();
    EXPECT_EQ(glasses.VertexBoneCount(), 3u) << "nose bridge and both ears";
    EXPECT_TRUE(glasses.NeedBakedModifier());
    // The synthetic body has vertices at the landmarks' indexes (not where a real body has its
    // ears): the update goes through.
    DovinaModifierContext modifier(static_cast<IDovinaModifierContextOwner&>(rig));
    // Only the absence of an exception is checked, not where the glasses end up.
    EXPECT_NO_THROW(glasses.ApplyBakedModifier(modifier));
}

TEST(DovinaWearable, ThePerItemTransformIsClampedAboutTheAnchor) {
    Rig rig;
    engine::Object* part = rig.scene.CreateObject("item", &rig.avatar->GetTransform());
    auto* renderer = part->AddComponent<engine::SkinnedMeshRenderer>();
    // The renderer has no mesh and the item no extra values; the transform works on the vertices
    // passed in and needs neither.
    DovinaWearable wearable(rig, *renderer, nullptr);
    std::vector<Vector3> v = {{1, 1, 1}, {2, 0, 0}};
    wearable.ApplyTransformModify(v, {0.2f, 0, -0.05f}, {2, 2, 2}, {1, 0, 0});
    // The offset 0.2 is cut to 0.1 and the scale 2 to 1.5, while -0.05 is within range and stays.
    // For x this gives (1 - 1) * 1.5 + 1 + 0.1 = 1.1, for z 1 * 1.5 - 0.05 = 1.45.
    EXPECT_LT((v[0] - Vector3{1.1f, 1.5f, 1.45f}).Magnitude(), 1e-6f);
    // One unit away from the anchor in x: (2 - 1) * 1.5 + 1 + 0.1 = 2.6. Scaling about the origin
    // instead would give 3.1.
    EXPECT_LT((v[1] - Vector3{2.6f, 0, -0.05f}).Magnitude(), 1e-6f);
}

} // namespace
} // namespace qv
