// Worn parts on a live avatar context of the synthetic body: the context wears them through its
// worn-item seam, so a garment follows the posed body.
#include "AvatarKitFixture.h"
#include "avatar/wearables/DovinaCloth.h"
#include "avatar/context/DovinaContext.h"
#include "avatar/context/DovinaContextParts.h"
#include "avatar/wearables/DovinaGlasses.h"
#include "avatar/files/DovinaExtraValue.h"
#include "avatar/files/DovinaPreloadAsset.h"
#include "avatarclient/requests/DovinaSpriteComponent.h"
#include "avatar/wearables/DovinaWornPart.h"
#include "avatar/motion/SwingBone.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"

namespace qv {
namespace {

using engine::BoneWeight;
using engine::Matrix4x4;
using engine::Vector3;

// Exercises worn parts from creation to disposal. All but one of the tests build a live avatar
// with MakeContext, dress an instance object through DovinaContextParts::CreateWornItem and read
// the outcome from its renderer or from the part; the other calls the target search directly on
// plain object trees. Binding to the body, material replacement and bone swapping are checked
// after UpdateContext, so a test sets up body settings, masks and colours before that call. The
// fixture owns the meshes, textures and materials, because renderers and sprites are handed raw
// pointers to them. The helpers append to those lists, and callers pick up the newest entry with
// back().
class DovinaWornPartTest : public AvatarKitFixture {
protected:
    void SetUp() override {
        AvatarKitFixture::SetUp();
        // The factory is set on the class rather than on one request, so it stays in force until
        // TearDown replaces it with null. It returns a preload that is already initialized.
        DovinaAssetRequest::SetPreloadFactory([](engine::Object& object) {
            auto preload = std::make_shared<DovinaPreloadAsset>(object);
            preload->Initialize();
            return std::shared_ptr<IDovinaPreloadAsset>(std::move(preload));
        });
    }
    void TearDown() override {
        // The base fixture is torn down while the factory is still installed, and the factory is
        // cleared after that.
        AvatarKitFixture::TearDown();
        DovinaAssetRequest::SetPreloadFactory(nullptr);
    }
    // The archive is written and the initializer made ready before the avatar is created. The
    // result can be null, so each caller asserts on it before use.
    DovinaContext* MakeContext() {
        WriteInternalArchive();
        ReadyInitializer();
        return LiveAvatar(DovinaMetadata::CreateDefault(), true);
    }
    // A template part: a band mesh of the given vertices, and extra values naming the body vertex
    // under each of them.
    engine::Object* BandTemplate(const std::vector<Vector3>& vertices, const std::vector<std::int32_t>& onBody) {
        // The template stays inactive and serves as a source of data; the object that is worn is a
        // separate instance created by the caller.
        engine::Object* part = scene_.CreateObject("band template");
        part->SetActive(false);
        DovinaExtraValue::SerializedValue extra;
        extra.SecondIntValues = onBody;
        // The extra values travel as an image: they are serialized, encoded into a texture and
        // attached through a sprite component that carries the reserved sprite name. Entry i of
        // onBody belongs to entry i of vertices, so both lists must have the same length and
        // order.
        textures_.push_back(DovinaExtraValue::EncodeToSprite(DovinaExtraValue::Serialize(extra)));
        auto* sprite = part->AddComponent<DovinaSpriteComponent>();
        sprite->spriteName = DovinaExtraValue::kSpriteName;
        sprite->texture = engine::Ref<engine::Texture2D>(textures_.back().get());
        // The mesh is left as the last entry of meshes_. Callers give the same mesh to the
        // instance through meshes_.back(), so nothing may be appended between the two steps.
        meshes_.push_back(std::make_unique<engine::Mesh>("band"));
        meshes_.back()->SetVertices(vertices);
        part->AddComponent<engine::SkinnedMeshRenderer>()->SetSharedMesh(meshes_.back().get());
        return part;
    }
    // A part of one triangle with the named materials, worn by the context as kind for property.
    engine::SkinnedMeshRenderer* WearMaterials(DovinaContext& context, IDovinaDeformable::Kind kind, DovinaPropertyFlag property,
                                               const std::vector<std::string>& names, IDovinaDeformable** worn) {
        meshes_.push_back(std::make_unique<engine::Mesh>("patch"));
        // The three points share one z, so the patch is flat. Its bounds have no depth, which
        // matters where a test asks whether they contain the vertices.
        meshes_.back()->SetVertices({{0, 1, 0.2f}, {0.1f, 1, 0.2f}, {0, 1.1f, 0.2f}});
        std::vector<engine::Material*> slots;
        // Slot i of the renderer gets names[i]. All slots start with the same grey, so a slot that
        // was recoloured can be told from one that was left alone.
        for (const auto& name : names) {
            materials_.push_back(std::make_unique<engine::Material>("Quorvane/QuorvaneMobile-SimpleColor-CG"));
            materials_.back()->SetName(name);
            materials_.back()->SetMainColor({0.5f, 0.5f, 0.5f, 1});
            slots.push_back(materials_.back().get());
        }
        // The first name also names the object and the worn item, so names must not be empty. The
        // part hangs below the body's renderer.
        engine::Object* instance = scene_.CreateObject(names.front() + " part", &context.Renderer()->GetTransform());
        auto* renderer = instance->AddComponent<engine::SkinnedMeshRenderer>();
        renderer->SetSharedMesh(meshes_.back().get());
        renderer->SetSharedMaterials(slots);
        *worn = DovinaContextParts::CreateWornItem(kind, context, *instance, property, names.front(), nullptr, nullptr);
        return renderer;
    }
    // These lists live in the fixture object, which is destroyed after TearDown has run, so the
    // assets outlast the base teardown. Growing a list moves the owning pointers but not the
    // assets, so raw pointers taken earlier stay valid.
    std::vector<std::unique_ptr<engine::Material>> materials_;
    std::vector<std::unique_ptr<engine::Texture2D>> textures_;
    std::vector<std::unique_ptr<engine::Mesh>> meshes_;
};

// Linear blend skinning into the renderer's space, by the bones' current placements, with the
// heaviest bonesPerVertex weights scaled to a total of one.
Vector3 Skin(const Vector3& p, const engine::Transform& renderer, const std::vector<engine::Transform*>& bones,
             const std::vector<Matrix4x4>& binds, const BoneWeight& w, int bonesPerVertex) {
    std::vector<std::pair<float, int>> weights = {{w.weight0, w.boneIndex0}, {w.weight1, w.boneIndex1}, {w.weight2, w.boneIndex2}, {w.weight3, w.boneIndex3}};
    // Stable, so that bones of equal weight keep their slot order and the cut below picks the same
    // ones each time.
    std::stable_sort(weights.begin(), weights.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The count is expected to be 1 to 4. With weights 0.5, 0.3, 0.2 and 0 and two bones per
    // vertex, 0.5 and 0.3 remain, the total is 0.8, and they count as 0.625 and 0.375.
    weights.resize(static_cast<std::size_t>(bonesPerVertex));
    float total = 0;
    for (const auto& [x, k] : weights) total += x;
    Vector3 out{0, 0, 0};
    for (const auto& [x, index] : weights) {
        // An empty slot adds nothing, and its bone index need not name a real bone. Skipping it
        // also avoids dividing by a total of zero when all the weights are zero.
        if (x == 0) continue;
        const auto k = static_cast<std::size_t>(index);
        // Read from right to left: the bind pose takes the point into the bone's space, the bone's
        // current placement takes it into the world, and the renderer's inverse brings it back
        // into its own space, where baked vertices are compared.
        out = out + (renderer.WorldToLocalMatrix() * bones[k]->LocalToWorldMatrix() * binds[k]).MultiplyPoint3x4(p) * (x / total);
    }
    return out;
}

// Compares the baked garment with skinning computed here from the body's own weights, bones and
// bind poses, so the expected positions don't come from the garment's rig.
TEST_F(DovinaWornPartTest, AGarmentWornByALiveAvatarFollowsItsPose) {
    DovinaContext* context = MakeContext();
    ASSERT_NE(context, nullptr);
    engine::SkinnedMeshRenderer* body = context->Renderer();
    ASSERT_TRUE(body && body->SharedMesh());
    const engine::Mesh& bodyMesh = *body->SharedMesh();
    // Every fifth body vertex around the waist, pushed out a little.
    std::vector<Vector3> vertices;
    std::vector<std::int32_t> onBody;
    for (std::size_t i = 0; i < bodyMesh.Vertices().size(); i += 5) {
        const Vector3& v = bodyMesh.Vertices()[i];
        if (v.y < 0.6f || v.y > 1.2f) continue;
        // Scaled by 5% in x and z only, away from the vertical axis: x = 0.10 becomes 0.105 while
        // the height stays the same.
        vertices.push_back({v.x * 1.05f, v.y, v.z * 1.05f});
        // Pushed in step with vertices, and after the height test, so the two lists stay aligned
        // when body vertices are skipped.
        onBody.push_back(static_cast<std::int32_t>(i));
    }
    // Guards against a band that is empty or nearly so, for which the loops below would prove
    // little.
    ASSERT_GT(vertices.size(), 20u);
    engine::Object* source = BandTemplate(vertices, onBody);
    engine::Object* instance = scene_.CreateObject("band", &body->GetTransform());
    instance->AddComponent<engine::SkinnedMeshRenderer>()->SetSharedMesh(meshes_.back().get());
    // Settings away from the defaults, for the part to take over.
    body->SetShadowCasting(engine::ShadowCastingMode::TwoSided);
    body->SetReceiveShadows(false);
    body->SetLightProbes(engine::LightProbeUsage::Off);
    body->SetReflectionProbes(engine::ReflectionProbeUsage::Simple);
    body->SetSkinnedMotionVectors(false);
    body->SetMotionVectors(engine::MotionVectorGenerationMode::ForceNoMotion);
    body->SetAllowOcclusionWhenDynamic(false);
    IDovinaDeformable* worn =
        DovinaContextParts::CreateWornItem(IDovinaDeformable::Kind::Cloth, *context, *instance, DovinaPropertyFlag::ClothesTop, "band", source, nullptr);
    ASSERT_NE(worn, nullptr);
    const auto live = context->Deformables();
    EXPECT_NE(std::find(live.begin(), live.end(), worn), live.end()) << "the context wears it";

    // Wearing only registers the part with the context; the checks on binding and on the settings
    // taken over come after this update.
    ASSERT_TRUE(context->UpdateContext(false, false, false));
    auto* part = dynamic_cast<DovinaWornPart*>(worn);
    ASSERT_NE(part, nullptr);
    ASSERT_NE(dynamic_cast<DovinaCloth*>(part->Wearable()), nullptr) << "clothes deform as cloth";
    ASSERT_TRUE(part->Wearable()->Initialized());
    auto* renderer = instance->GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_EQ(renderer->BoneCount(), body->BoneCount()) << "rigged with the body's bones";
    EXPECT_EQ(renderer->Quality(), body->Quality()) << "skinned like the body";
    EXPECT_EQ(renderer->ShadowCasting(), engine::ShadowCastingMode::TwoSided);
    EXPECT_FALSE(renderer->ReceiveShadows());
    EXPECT_EQ(renderer->LightProbes(), engine::LightProbeUsage::Off);
    EXPECT_EQ(renderer->ReflectionProbes(), engine::ReflectionProbeUsage::Simple);
    EXPECT_FALSE(renderer->SkinnedMotionVectors());
    EXPECT_EQ(renderer->MotionVectors(), engine::MotionVectorGenerationMode::ForceNoMotion);
    EXPECT_FALSE(renderer->AllowOcclusionWhenDynamic());

    const auto& bonesMap = context->BonesMap();
    // The bones are turned after the garment was bound, so it can match the pose only if it is
    // driven by the body's live bones.
    for (const auto& [name, euler] : std::vector<std::pair<std::string, Vector3>>{{"spine", {8, 25, -12}}, {"chest", {-5, 10, 6}}, {"neck", {-10, 0, 5}}}) {
        ASSERT_TRUE(bonesMap.count(name)) << name;
        bonesMap.at(name)->SetLocalEulerAngles(euler);
    }
    bonesMap.at("hips")->SetLocalPosition(bonesMap.at("hips")->LocalPosition() + Vector3{0.02f, -0.01f, 0.03f});

    // Baked after the last bone change, because baking captures the vertices as they are posed at
    // that moment.
    engine::Mesh baked;
    renderer->BakeMesh(baked);
    ASSERT_EQ(baked.Vertices().size(), vertices.size());
    const std::vector<engine::Transform*> bodyBones = body->Bones();
    double worst = 0, moved = 0;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // The garment's vertex is skinned with the weights of the body vertex it was assigned to,
        // looked up through onBody and not by its own index i.
        const BoneWeight& w = bodyMesh.BoneWeights()[static_cast<std::size_t>(onBody[i])];
        const Vector3 want = Skin(vertices[i], renderer->GetTransform(), bodyBones, bodyMesh.Bindposes(), w, renderer->BonesPerVertex());
        worst = std::max(worst, static_cast<double>((baked.Vertices()[i] - want).Magnitude()));
        // The largest shift from the rest shape. Without it the comparison would also pass if
        // neither body nor garment had moved.
        moved = std::max(moved, static_cast<double>((baked.Vertices()[i] - vertices[i]).Magnitude()));
    }
    EXPECT_LT(worst, 1e-4);
    EXPECT_GT(moved, 1e-3) << "the pose moved the garment";

    // Taking it off leaves the context without it and the instance gone.
    engine::Ref<engine::Object> gone(instance);
    worn->Dispose();
    // The context must drop the part at once, while the instance may take some steps to be
    // destroyed; hence the bounded wait on a reference that reads null once the object is gone.
    const auto after = context->Deformables();
    EXPECT_EQ(std::find(after.begin(), after.end(), worn), after.end());
    StepUntil([&] { return !gone.Get(); }, 5);
    EXPECT_EQ(gone.Get(), nullptr);
}

// Covers the isolation between parts: a failure while binding one must neither stop the update nor
// be reported at every retry.
TEST_F(DovinaWornPartTest, APartThatFailsIsReportedOnceAndTheRestOfTheAvatarUpdates) {
    DovinaContext* context = MakeContext();
    ASSERT_NE(context, nullptr);
    engine::SkinnedMeshRenderer* body = context->Renderer();
    const engine::Mesh& bodyMesh = *body->SharedMesh();
    std::vector<Vector3> vertices;
    std::vector<std::int32_t> onBody;
    for (std::size_t i = 0; i < bodyMesh.Vertices().size(); i += 9) {
        vertices.push_back(bodyMesh.Vertices()[i] * 1.02f);
        onBody.push_back(static_cast<std::int32_t>(i));
    }
    // Creates a fresh template and instance for each call, so the two parts differ only in name,
    // property and correspondence. The result is null if the created item is not a DovinaWornPart.
    auto wear = [&](const char* name, DovinaPropertyFlag flag, const std::vector<std::int32_t>& correspondence) {
        engine::Object* source = BandTemplate(vertices, correspondence);
        engine::Object* instance = scene_.CreateObject(name, &body->GetTransform());
        instance->AddComponent<engine::SkinnedMeshRenderer>()->SetSharedMesh(meshes_.back().get());
        return dynamic_cast<DovinaWornPart*>(DovinaContextParts::CreateWornItem(IDovinaDeformable::Kind::Cloth, *context, *instance, flag, name, source, nullptr));
    };
    // The broken part first: one vertex lies on a body vertex far beyond the body.
    std::vector<std::int32_t> beyond = onBody;
    // Valid indices end at VertexCount() - 1, so this entry cannot be resolved. The other entries
    // stay valid, which makes a single vertex enough to reject the part.
    beyond[3] = bodyMesh.VertexCount() + 1000;
    // Worn before the good part, so an update that stopped at the first failure would leave the
    // good one unbound and be noticed.
    DovinaWornPart* broken = wear("broken", DovinaPropertyFlag::ClothesBottom, beyond);
    DovinaWornPart* good = wear("good", DovinaPropertyFlag::ClothesTop, onBody);
    ASSERT_TRUE(broken && good);

    std::vector<std::pair<DovinaPropertyFlag, std::string>> reports;
    context->OnCustomizeReport = [&](DovinaPropertyFlag flag, const std::string& text) { reports.emplace_back(flag, text); };
    // Everything is marked dirty so that the later check for no dirty flags shows that the update
    // ran to its end.
    context->Metadata()->SetAllDirty();
    ASSERT_TRUE(context->UpdateContext(false, false, false)) << "the update goes on past the broken part";
    ASSERT_NE(good->Wearable(), nullptr);
    EXPECT_TRUE(good->Wearable()->Initialized()) << "the other part is bound";
    EXPECT_EQ(good->GetObject().GetComponent<engine::SkinnedMeshRenderer>()->BoneCount(), body->BoneCount());
    EXPECT_FALSE(context->Metadata()->hasDirty()) << "the update completed";
    ASSERT_EQ(reports.size(), 1u);
    // The report carries the property of the failing part, and its text names the part and the
    // cause. The context also keeps the text, to be asked for by property.
    EXPECT_EQ(reports[0].first, DovinaPropertyFlag::ClothesBottom);
    EXPECT_NE(reports[0].second.find("broken"), std::string::npos) << reports[0].second;
    EXPECT_NE(reports[0].second.find("which the body lacks"), std::string::npos) << reports[0].second;
    EXPECT_EQ(context->LastReport(DovinaPropertyFlag::ClothesBottom), reports[0].second);

    // Tried again at later updates, never reported again.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(context->UpdateContext(false, false, false));
    EXPECT_EQ(reports.size(), 1u);
    // The retries don't change the outcome, since the correspondence is still out of range.
    EXPECT_FALSE(broken->Wearable()->Initialized());
}

TEST_F(DovinaWornPartTest, TheWearableTargetsAreTheRootAndTheChildrenWithARendererOfTheirOwn) {
    // Children are named after the root plus their index. With renderers set, child 1 is left
    // without one, which puts a gap in the middle; the root has none in either case.
    auto tree = [&](const char* name, int children, bool renderers) {
        engine::Object* root = scene_.CreateObject(name);
        for (int i = 0; i < children; ++i) {
            engine::Object* child = scene_.CreateObject(std::string(name) + std::to_string(i), &root->GetTransform());
            if (renderers && i != 1) child->AddComponent<engine::SkinnedMeshRenderer>();
        }
        return root;
    };
    engine::Object* instance = tree("i", 3, true);
    engine::Object* full = tree("t", 3, false);
    // The root comes first even though it has no renderer here, followed by the children that have
    // one, in child order.
    auto targets = DovinaWearable::GetWearableTargets(*instance, full);
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0].instance, instance);
    EXPECT_EQ(targets[0].templatePart, full);
    EXPECT_EQ(targets[1].instance->Name(), "i0");
    EXPECT_EQ(targets[1].templatePart->Name(), "t0");
    EXPECT_EQ(targets[2].instance->Name(), "i2") << "the child without a renderer is no part";
    // The index is the child's place below the root, not its place among the targets. Child 2 is
    // the second child accepted, yet it pairs with t2 and not t1.
    EXPECT_EQ(targets[2].templatePart->Name(), "t2") << "matched by index";

    // A template with fewer children leaves the later parts without a template part.
    targets = DovinaWearable::GetWearableTargets(*instance, tree("s", 1, false));
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[1].templatePart->Name(), "s0");
    // Child 2 has no counterpart in a template with one child. It remains a target with a null
    // template part, so code using the targets must expect null.
    EXPECT_EQ(targets[2].templatePart, nullptr);
    // With no template at all the search still returns the same three targets.
    EXPECT_EQ(DovinaWearable::GetWearableTargets(*instance, nullptr).size(), 3u);
}

TEST_F(DovinaWornPartTest, SkinSlotsTakeTheBodyMaterialHairFollowsTheHairColourAndOnlyHairItsOwn) {
    DovinaContext* context = MakeContext();
    ASSERT_NE(context, nullptr);
    const engine::Color grey{0.5f, 0.5f, 0.5f, 1};
    context->Metadata()->SetColor(DovinaPropertyFlag::Hair, "E6331A");
    // Read back from the metadata, so the comparisons below use the same conversion from text to
    // colour as the avatar does.
    const engine::Color hairSet = context->Metadata()->GetColor(DovinaPropertyFlag::Hair);

    IDovinaDeformable* top = nullptr;
    // The names differ in case on purpose: "Skin" and "HAIR" must be recognised whatever their
    // case, and "cotton" is an ordinary slot.
    engine::SkinnedMeshRenderer* topRenderer =
        WearMaterials(*context, IDovinaDeformable::Kind::Cloth, DovinaPropertyFlag::ClothesTop, {"Skin", "HAIR", "cotton"}, &top);
    IDovinaDeformable* hair = nullptr;
    engine::SkinnedMeshRenderer* hairRenderer =
        WearMaterials(*context, IDovinaDeformable::Kind::Hair, DovinaPropertyFlag::Hair, {"Strands", "tips NoColor", "Skin"}, &hair);
    ASSERT_TRUE(top && hair);
    // Copies of the slot lists from before the update, which replaces entries. They allow a check
    // of which slots got a new material and whether the loaded ones were left as they were.
    const std::vector<engine::Material*> topLoaded = topRenderer->SharedMaterials(), hairLoaded = hairRenderer->SharedMaterials();
    ASSERT_TRUE(context->UpdateContext(false, false, false));

    engine::Material* bodyMaterial = context->GetMaterial(DovinaContext::MaterialType::Body);
    ASSERT_NE(bodyMaterial, nullptr);
    const auto& t = topRenderer->SharedMaterials();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], bodyMaterial) << "a skin slot shows the body";
    EXPECT_NE(t[1], topLoaded[1]) << "a hair slot of another item is its own copy";
    EXPECT_EQ(t[1]->Name(), "hair");
    EXPECT_EQ(t[1]->GetMainColor(), hairSet);
    EXPECT_EQ(topLoaded[1]->GetMainColor(), grey) << "the template's material is untouched";
    EXPECT_EQ(t[2], topLoaded[2]) << "other slots of a garment stay shared";
    top->ChangeColor({0, 0, 1, 1});
    EXPECT_EQ(t[2]->GetMainColor(), grey) << "garments keep their materials' colours";

    const auto& h = hairRenderer->SharedMaterials();
    ASSERT_EQ(h.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(h[i], hairLoaded[i]) << "hair copies every slot " << i;
    EXPECT_EQ(h[0]->Name(), "strands");
    EXPECT_EQ(h[0]->GetMainColor(), hairSet) << "coloured with its own property's colour";
    EXPECT_EQ(h[1]->GetMainColor(), grey) << "a nocolor slot keeps its colour";
    // Unlike a garment, a hair item gets a copy for its skin slot and not the body material
    // itself. The copy is not tinted with the hair colour either.
    EXPECT_NE(h[2], bodyMaterial);
    EXPECT_EQ(h[2]->Name(), "body") << "a copy of the body material, its name lower-cased";
    EXPECT_NE(h[2]->GetMainColor(), hairSet);

    // A new hair colour: the hair item and the other item's hair slot follow.
    const engine::Color blue{0, 0, 1, 1};
    // Two separate routes: ChangeColor recolours the item's own slots, and ChangeDependencyColor
    // reaches the slots of other items that follow the hair property. Changing the hair colour for
    // the whole avatar takes both.
    hair->ChangeColor(blue);
    context->ChangeDependencyColor(DovinaPropertyFlag::Hair, blue);
    EXPECT_EQ(h[0]->GetMainColor(), blue);
    EXPECT_EQ(h[1]->GetMainColor(), grey);
    EXPECT_EQ(t[1]->GetMainColor(), blue);

    // A later part of the hair follows the colour given to the main part.
    engine::SkinnedMeshRenderer* strandRenderer = nullptr;
    {
        IDovinaDeformable* unused = nullptr;
        // Worn only to obtain a mesh and a material named "fringe". The item is disposed of at
        // once, but both assets remain in the fixture's lists for the real part below.
        strandRenderer = WearMaterials(*context, IDovinaDeformable::Kind::Hair, DovinaPropertyFlag::Hair, {"fringe"}, &unused);
        unused->Dispose();
    }
    engine::Object* strand = scene_.CreateObject("fringe part", &hair->Owner()->GetTransform());
    auto* fringe = strand->AddComponent<engine::SkinnedMeshRenderer>();
    fringe->SetSharedMesh(strandRenderer->SharedMesh());
    fringe->SetSharedMaterials({materials_.back().get()});
    // The last argument is the main part, which makes this item a further part of the same hair
    // and not an item in its own right.
    DovinaContextParts::CreateWornItem(IDovinaDeformable::Kind::Hair, *context, *strand, DovinaPropertyFlag::Hair, "Strands", nullptr, hair);
    ASSERT_TRUE(context->UpdateContext(false, false, false));
    // Called on the main part alone; the fringe must change along with it, and on its own copy of
    // the material.
    hair->ChangeColor({1, 1, 0, 1});
    ASSERT_EQ(fringe->SharedMaterials().size(), 1u);
    EXPECT_NE(fringe->SharedMaterials()[0], materials_.back().get());
    EXPECT_EQ(fringe->SharedMaterials()[0]->GetMainColor(), engine::Color(1, 1, 0, 1));
    EXPECT_EQ(h[0]->GetMainColor(), engine::Color(1, 1, 0, 1));
    // Puts back a known colour, so the final check can tell whether the green sent as a dependency
    // was ignored.
    hair->ChangeColor(blue);

    // Taken off, the garment no longer follows the hair colour.
    top->Dispose();
    context->ChangeDependencyColor(DovinaPropertyFlag::Hair, {0, 1, 0, 1});
    EXPECT_EQ(h[0]->GetMainColor(), blue) << "a dependency is not the item's own colour";
}

TEST_F(DovinaWornPartTest, WithABodyMaskASkinSlotTakesAnUnmaskedCopyOfTheBodyMaterial) {
    DovinaContext* context = MakeContext();
    ASSERT_NE(context, nullptr);
    // Set before the update, where the skin slot's material is chosen. With the mask in use the
    // slot may not share the body material, since the mask meant for the body would then apply to
    // the garment's skin as well.
    context->useBodyMaskTexture = true;
    IDovinaDeformable* top = nullptr;
    engine::SkinnedMeshRenderer* renderer = WearMaterials(*context, IDovinaDeformable::Kind::Cloth, DovinaPropertyFlag::ClothesTop, {"SKIN"}, &top);
    ASSERT_TRUE(context->UpdateContext(false, false, false));
    engine::Material* bodyMaterial = context->GetMaterial(DovinaContext::MaterialType::Body);
    ASSERT_EQ(renderer->SharedMaterials().size(), 1u);
    engine::Material* shown = renderer->SharedMaterials()[0];
    EXPECT_NE(shown, bodyMaterial);
    EXPECT_EQ(shown->GetShader(), bodyMaterial->GetShader());
    // The copy keeps the shader but has plain white in place of the mask.
    EXPECT_EQ(shown->GetTexture("_MaskTex"), engine::Texture2D::WhiteTexture());
    top->Dispose();
    EXPECT_TRUE(renderer->SharedMaterials().empty()) << "the renderer keeps no copy about to go";
}

TEST_F(DovinaWornPartTest, APartsBoundsAreFixedAFrameLaterUnlessTheAvatarUpdatesOffScreen) {
    DovinaContext* context = MakeContext();
    ASSERT_NE(context, nullptr);
    // Both cases run on one context. Each pass sets the avatar's flag before wearing the part and
    // disposes of the part at the end, so the second starts without the first one's item.
    for (const bool avatarOffScreen : {false, true}) {
        SCOPED_TRACE(avatarOffScreen ? "the avatar updates off screen" : "the avatar does not");
        context->Renderer()->SetUpdateWhenOffscreen(avatarOffScreen);
        IDovinaDeformable* worn = nullptr;
        engine::SkinnedMeshRenderer* renderer = WearMaterials(*context, IDovinaDeformable::Kind::Cloth, DovinaPropertyFlag::ClothesTop, {"cotton"}, &worn);
        ASSERT_TRUE(context->UpdateContext(false, false, false));
        // A new part starts by updating off screen with no fixed bounds, whichever way the avatar
        // is set; the difference shows only after the steps below.
        EXPECT_TRUE(renderer->UpdateWhenOffscreen()) << "until the next frame";
        EXPECT_FALSE(renderer->HasLocalBounds());
        // The condition is never met, so this runs to its full limit of 2.
        StepUntil([] { return false; }, 2);
        EXPECT_EQ(renderer->UpdateWhenOffscreen(), avatarOffScreen) << "switched off once the bounds are fixed";
        EXPECT_EQ(renderer->HasLocalBounds(), !avatarOffScreen);
        if (!avatarOffScreen) {
            const engine::Bounds world = renderer->WorldBounds();
            for (const auto& v : renderer->SharedMesh()->Vertices()) {
                const Vector3 p = renderer->GetTransform().LocalToWorldMatrix().MultiplyPoint3x4(v);
                // The vertices lie on the faces of a box without depth, so rounding can put them
                // just outside. A distance below 1e-5 therefore counts as contained.
                EXPECT_TRUE(world.Contains(p) || (world.ClosestPoint(p) - p).Magnitude() < 1e-5f);
            }
        }
        worn->Dispose();
    }
}

// The anchors and the renderer sit in separate branches below the instance, so a search that
// started at the renderer's object would miss the anchors.
TEST_F(DovinaWornPartTest, GlassesFindTheirAnchorsUnderThePartBesideTheirRenderer) {
    DovinaContext* context = MakeContext();
    ASSERT_NE(context, nullptr);
    engine::Object* instance = scene_.CreateObject("glasses", &context->Renderer()->GetTransform());
    engine::Object* bridge = scene_.CreateObject("bridge", &instance->GetTransform());
    engine::Object* center = scene_.CreateObject("Glasses_Center", &bridge->GetTransform());
    engine::Object* leftParent = scene_.CreateObject("temple_l", &bridge->GetTransform());
    engine::Object* rightParent = scene_.CreateObject("temple_r", &bridge->GetTransform());
    // The two parents lie at x = 0.07 and x = -0.05, uneven about the centre, so the expected
    // width is 0.07 + 0.05 = 0.12.
    leftParent->GetTransform().SetLocalPosition({0.07f, 0, 0});
    rightParent->GetTransform().SetLocalPosition({-0.05f, 0, 0});
    scene_.CreateObject("g_LeftEar", &leftParent->GetTransform());
    scene_.CreateObject("g_RightEar", &rightParent->GetTransform());
    engine::Object* frame = scene_.CreateObject("frame", &instance->GetTransform());
    meshes_.push_back(std::make_unique<engine::Mesh>("frame"));
    meshes_.back()->SetVertices({{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}});
    auto* renderer = frame->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(meshes_.back().get());
    renderer->SetBones({&bridge->GetTransform()});
    IDovinaDeformable* worn = DovinaContextParts::CreateWornItem(IDovinaDeformable::Kind::Glasses, *context, *instance,
                                                                 DovinaPropertyFlag::ClothesGlasses, "glasses", nullptr, nullptr);
    // No update is run here: the wearable, its centre anchor and its width are already available
    // once the item has been created.
    auto* glasses = dynamic_cast<DovinaGlasses*>(dynamic_cast<DovinaWornPart*>(worn)->Wearable());
    ASSERT_NE(glasses, nullptr) << "the renderer below the part is found";
    EXPECT_EQ(glasses->CenterAnchor(), &center->GetTransform());
    EXPECT_NEAR(glasses->GlassesWidth(), 0.12f, 1e-6f) << "between the ears' parents";
    worn->Dispose();
}

TEST_F(DovinaWornPartTest, APhysicsBoneOfAWornPartSwingsForTheContextUnderTheBodysBone) {
    DovinaContext* context = MakeContext();
    ASSERT_NE(context, nullptr);
    engine::SkinnedMeshRenderer* body = context->Renderer();
    engine::Transform* bodySpine = context->BonesMap().at("spine");
    // The part's own skeleton: its spine (the body's) and a tail below it that swings.
    engine::Object* instance = scene_.CreateObject("tail", &body->GetTransform());
    engine::Object* spine = scene_.CreateObject("spine", &instance->GetTransform());
    // The part's spine is placed where the body's is, so replacing one with the other does not
    // shift the tail's position.
    spine->GetTransform().SetPosition(bodySpine->Position());
    engine::Object* tail = scene_.CreateObject("tail_physics_d_a_r", &spine->GetTransform());
    tail->GetTransform().SetLocalPosition({0, 0, -0.1f});
    engine::Object* tip = scene_.CreateObject("tail_tip", &tail->GetTransform());
    tip->GetTransform().SetLocalPosition({0, 0, -0.2f});
    meshes_.push_back(std::make_unique<engine::Mesh>("tail"));
    engine::Mesh& mesh = *meshes_.back();
    mesh.SetVertices({tail->GetTransform().Position(), tip->GetTransform().Position(), spine->GetTransform().Position()});
    BoneWeight onTail, onSpine;
    // Bone indices refer to the order of own below: 0 is the spine and 1 the tail. The first two
    // vertices follow the tail, the third the spine.
    onTail.boneIndex0 = 1, onTail.weight0 = 1;
    onSpine.boneIndex0 = 0, onSpine.weight0 = 1;
    mesh.SetBoneWeights({onTail, onTail, onSpine});
    const std::vector<engine::Transform*> own = {&spine->GetTransform(), &tail->GetTransform()};
    std::vector<Matrix4x4> poses;
    // Each bind pose goes from the instance's space into the bone's, taken at the current
    // placement. Skinning therefore leaves the vertices where they are until a bone moves.
    for (engine::Transform* b : own) poses.push_back(b->WorldToLocalMatrix() * instance->GetTransform().LocalToWorldMatrix());
    mesh.SetBindposes(poses);
    auto* renderer = instance->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(&mesh);
    renderer->SetBones(own);
    renderer->SetRootBone(&spine->GetTransform());
    IDovinaDeformable* worn =
        DovinaContextParts::CreateWornItem(IDovinaDeformable::Kind::Cloth, *context, *instance, DovinaPropertyFlag::ClothesTop, "tail", nullptr, nullptr);
    ASSERT_TRUE(context->UpdateContext(false, false, false));

    auto* swing = tail->GetComponent<SwingBone>();
    ASSERT_NE(swing, nullptr) << "the physics bone swings";
    EXPECT_EQ(spine->GetComponent<SwingBone>(), nullptr);
    // The cast gives both sides the interface type, so the comparison is between pointers to the
    // same base of the context.
    EXPECT_EQ(swing->context.Get(), static_cast<IDovinaLODContext*>(context)) << "it asks the avatar whether it may move";
    EXPECT_EQ(renderer->Bones()[0], bodySpine) << "the body's spine in place of the part's";
    EXPECT_EQ(tail->GetTransform().Parent(), bodySpine) << "moved under the body's bone, keeping its local pose";
    EXPECT_EQ(tail->GetTransform().LocalPosition(), Vector3(0, 0, -0.1f));
    // The swing bone's nodes may be built some steps after the component is added, so the test
    // waits for them with a limit.
    StepUntil([&] { return swing->HasNodes(); }, 5);
    EXPECT_TRUE(swing->HasNodes()) << "the tail and its tip";

    // Taken off, the moved bone goes with the part.
    engine::Ref<engine::Object> moved(tail);
    // The tail now hangs below the body's spine and no longer below the instance, so destroying
    // the instance alone would leave it on the avatar. Disposal has to remove moved bones as well.
    worn->Dispose();
    StepUntil([&] { return !moved.Get(); }, 5);
    EXPECT_EQ(moved.Get(), nullptr);
}

} // namespace
} // namespace qv
