// The avatar context on the synthetic body: a description served by the loopback platform peer
// becomes a live avatar with its worn items and colours; one changed property rebuilds only its
// own part; a failing asset keeps the old part and reports; a failing body falls back once. Two
// contexts share one base model and each comes back from a capture scope as it was.
#include "AvatarKitFixture.h"
#include "avatar/body/DovinaBaseModel.h"
#include "avatar/files/DovinaBlendShape.h"
#include "avatar/files/DovinaExtraValue.h"
#include "avatar/periphery/DovinaBakedContext.h"
#include "avatar/loaders/DovinaCharacterCustomLoader.h"
#include "avatar/loaders/DovinaCharacterLoader.h"
#include "avatar/loaders/DovinaCharacterHashLoader.h"
#include "avatar/loaders/DovinaCharacterMetadataLoader.h"
#include "avatar/context/DovinaContext.h"
#include "avatar/motion/DovinaCustomAvatarBuilder.h"
#include "avatar/textures/DovinaDisposableAssetDecoder.h"
#include "avatar/textures/DovinaEye.h"
#include "avatar/wearables/DovinaWornPart.h"
#include "avatarclient/requests/DovinaRoutineRunner.h"
#include "avatarclient/requests/DovinaSpriteComponent.h"
#include "avatarclient/web/DovinaService.h"
#include "engine/Animator.h"
#include "engine/Collider.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"
#include "tools/dovina_peer/DovinaPlatformPeer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <zip.h>

namespace qv {
namespace {

using F = DovinaPropertyFlag;
using Kind = IDovinaDeformable::Kind;

// Drives avatar contexts frame by frame, with a local peer answering their requests. The tests
// make a context through a loader or straight from the base model, change its metadata, step until
// nothing is loading and then look at materials, worn parts, bones and build counts. SetUp writes
// the internal archive and points the service hosts at the peer before a context exists. The
// service settings and the asset decoder are static state, which TearDown and small guard objects
// put back. The last test needs none of this and works on text alone.
std::vector<std::uint8_t> Png(int size, engine::Color32 colour) {
    engine::Texture2D image(size, size, engine::TextureFormat::RGBA32, false);
    image.SetPixels32(std::vector<engine::Color32>(static_cast<std::size_t>(size * size), colour));
    return image.EncodeToPNG();
}

// Makes a zip with one entry by way of a temporary file, which is removed again. The result is
// empty when the archive cannot be opened, and the caller checks for that.
std::vector<std::uint8_t> Zip(const std::string& name, std::vector<std::uint8_t> bytes) {
    const std::string path = testing::TempDir() + "/set_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".zip";
    std::remove(path.c_str());
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return {};
    // The last argument, 0, leaves the buffer with the caller, and libzip reads it no earlier than
    // zip_close. The bytes therefore have to live until then, which the by-value parameter
    // ensures, and the file can be read back only after the close.
    zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0), ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    zip_close(archive);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> out{std::istreambuf_iterator<char>(in), {}};
    std::remove(path.c_str());
    return out;
}

class DovinaContextTest : public AvatarKitFixture {
protected:
    void SetUp() override {
        AvatarKitFixture::SetUp();
        WriteInternalArchive();
        ASSERT_TRUE(peer_.Start());
        // The five host settings share one signature, so they can be set in a loop over pointers
        // to them. The assertion before it leaves SetUp when the peer did not start, and no host
        // is then given its address.
        for (auto set : {&DovinaService::SetAPIHost, &DovinaService::SetCDNHost, &DovinaService::SetAssetHost, &DovinaService::SetWebHost,
                         &DovinaService::SetContentsHost}) {
            set(peer_.Address());
        }
        for (const char* name : {"hair", "hair2", "top", "hat"}) peer_.AddBundle(name, Bundle(name));
        // A body archive whose template has no skinned renderer.
        peer_.AddBundle("badbody", Bundle("badbody"));
    }
    void TearDown() override {
        peer_.Stop();
        DovinaService::ResetSettings();
        AvatarKitFixture::TearDown();
    }
    // The bundle's name becomes the path of its primary asset, and a worn item's object carries
    // that path as its name. Bundle("hair") is thus recognised later as assets/hair.prefab.
    static std::vector<std::uint8_t> Bundle(const std::string& name) {
        qv::tools::AssetArchiveWriter w;
        w.AddText("assets/" + name + ".prefab", "object", "{}").SetPrimaryAsset("assets/" + name + ".prefab");
        return w.Build();
    }
    std::string Url(const std::string& bundle) const { return peer_.Address() + "/bundles/" + bundle + "#"; }
    DovinaContext* LoadFromPeer(const std::string& hash) {
        engine::Object* host = scene_.CreateObject("host " + hash);
        auto* loader = host->AddComponent<DovinaCharacterHashLoader>();
        loader->HashKey = hash;
        // Stops on an error as well as on success, so a failed load ends the wait at once and its
        // text is shown. The checks are EXPECT because a fatal assertion cannot be used in a
        // function that returns a value; callers test the pointer themselves.
        EXPECT_TRUE(StepUntil([&] { return loader->IsInitialized() || loader->LoadError(); }));
        EXPECT_FALSE(loader->LoadError()) << loader->LoadError().value_or("");
        return loader->Context();
    }
    // Metadata changes are taken up by later updates, so a test settles before it reads their
    // effect. The result is false when StepUntil gives up while something is still loading.
    bool Settle(DovinaContext* context) {
        return StepUntil([&] { return !context->IsContentLoading(); });
    }
    // Puts a context on a copy of the base model without a loader or a description. The
    // initializer has to be ready first, since the copy comes from it.
    DovinaContext* PlainContext(const std::string& name) {
        engine::Object* avatar = DovinaInitializer::InstantiateBaseModel(scene_, nullptr);
        avatar->SetName(name);
        avatar->SetActive(true);
        auto* context = avatar->AddComponent<DovinaContext>();
        context->Initialize(nullptr);
        return context;
    }

    DovinaPlatformPeer peer_;
};

TEST_F(DovinaContextTest, ADescriptionFromThePeerBecomesALiveAvatarThatRebuildsOnlyWhatChanged) {
    DovinaMetadata description;
    description.Set(F::Hair, Url("hair"));
    description.SetColor(F::Hair, "FF0000");
    description.Set(F::ClothesTop, Url("top"));
    description.Set(F::AccessoryHeadwear, Url("hat"));
    description.SetColor(F::Eye, "00FF00");
    description.SetColor(F::EyeLash, "0000FF");
    peer_.SetCharacter("ada", description.ToJSON());
    ReadyInitializer();

    DovinaContext* context = LoadFromPeer("ada");
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(Settle(context));
    EXPECT_EQ(context->GetObject().Name(), DovinaContext::kContextObjectName);
    EXPECT_TRUE(context->Renderer()->Enabled()) << "shown after the first update";
    ASSERT_NE(context->BaseModel(), nullptr);
    // An empty key stands for the built-in body, and the later fallback checks rely on this to
    // tell which body is worn.
    EXPECT_EQ(context->BaseModel()->Key(), "") << "the built-in body";
    EXPECT_EQ(context->Renderer()->SharedMesh(), context->BaseModel()->mesh.get());

    // Worn items: hair and hat on the head bone, the top on the body; their colours.
    IDovinaDeformable* hair = context->GetWearable(Kind::Hair, F::Hair);
    ASSERT_NE(hair, nullptr);
    EXPECT_EQ(hair->Description(), Url("hair"));
    EXPECT_EQ(hair->Owner()->Name(), "assets/hair.prefab");
    EXPECT_EQ(hair->Owner()->GetTransform().Parent()->Name(), "head");
    // The colour text FF0000 has no alpha digits and arrives as red with alpha 1.
    EXPECT_EQ(static_cast<DovinaWornPart*>(hair)->color, engine::Color(1, 0, 0, 1));
    IDovinaDeformable* hat = context->GetWearable(Kind::Headwear, F::AccessoryHeadwear);
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(hat->Owner()->GetTransform().Parent()->Name(), "head");
    IDovinaDeformable* top = context->GetWearable(Kind::Cloth, F::ClothesTop);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Owner()->GetTransform().Parent(), &context->Renderer()->GetTransform());
    EXPECT_NE(context->GetWearable(Kind::Cloth, F::ClothesBottom), nullptr) << "the default bottom stands in";
    EXPECT_EQ(context->GetMaterial(DovinaContext::MaterialType::Eye)->GetMainColor(), engine::Color(0, 1, 0, 1));
    EXPECT_EQ(context->GetMaterial(DovinaContext::MaterialType::Eyelash)->GetMainColor(), engine::Color(0, 0, 1, 1));
    EXPECT_NE(context->GetMaterial(DovinaContext::MaterialType::Body), DovinaInitializer::GetDefaultMaterial(F::Skin)) << "own copies";

    // Takes the build counts in a fixed order, so index 0 is the hair, 1 the top and 2 the hat.
    // Comparing two such lists shows which parts were made again.
    const auto counts = [&] {
        std::vector<int> c;
        for (auto flag : {F::Hair, F::ClothesTop, F::AccessoryHeadwear, F::ClothesBottom, F::EyeLash, F::EyeLens, F::BaseModel}) c.push_back(context->BuildCount(flag));
        return c;
    };
    // What the platform delivered, which the film actor checks once the kit is done.
    EXPECT_EQ(context->Delivered(F::Hair), std::optional<bool>(true));
    EXPECT_EQ(context->Delivered(F::ClothesTop), std::optional<bool>(true));
    EXPECT_EQ(context->Delivered(F::AccessoryWing), std::nullopt) << "named nothing";
    const auto before = counts();
    EXPECT_EQ(before[0], 1);
    EXPECT_EQ(before[1], 1);

    // One property changes: only its part is rebuilt.
    context->Metadata()->Set(F::Hair, Url("hair2"));
    ASSERT_TRUE(Settle(context));
    auto after = counts();
    EXPECT_EQ(after[0], before[0] + 1);
    // Starts at 1 because the hair, at index 0, is the one part whose count is meant to go up.
    for (std::size_t i = 1; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << i;
    ASSERT_NE(context->GetWearable(Kind::Hair, F::Hair), nullptr);
    EXPECT_EQ(context->GetWearable(Kind::Hair, F::Hair)->Owner()->Name(), "assets/hair2.prefab");
    EXPECT_EQ(context->GetWearable(Kind::Hair, F::Hair)->Owner()->GetTransform().Parent()->Name(), "head");
    // A colour alone recolours without rebuilding.
    context->Metadata()->SetColor(F::Hair, "00FFFF");
    ASSERT_TRUE(Settle(context));
    // Compared with the count taken after the change to hair2, so a rebuild for the colour would
    // show as one more.
    EXPECT_EQ(context->BuildCount(F::Hair), after[0]);

    // A failing asset keeps the part worn and says so.
    std::vector<std::string> reports;
    // Set only now, so the list holds just the failures caused from here on and its size can be
    // compared with 1.
    context->OnCustomizeReport = [&](F flag, const std::string& text) { reports.push_back(std::string(DovinaPropertyFlagName(flag)) + ": " + text); };
    // The object's address is kept to show that the same hat is still worn; an equal name would
    // also fit a hat that was made again.
    engine::Object* hatObject = hat->Owner();
    context->Metadata()->Set(F::AccessoryHeadwear, Url("missing"));
    ASSERT_TRUE(Settle(context));
    EXPECT_EQ(context->BuildCount(F::AccessoryHeadwear), before[2]);
    ASSERT_NE(context->GetWearable(Kind::Headwear, F::AccessoryHeadwear), nullptr);
    EXPECT_EQ(context->GetWearable(Kind::Headwear, F::AccessoryHeadwear)->Owner(), hatObject);
    ASSERT_TRUE(context->LastReport(F::AccessoryHeadwear).has_value());
    EXPECT_NE(context->LastReport(F::AccessoryHeadwear)->find("did not load"), std::string::npos) << *context->LastReport(F::AccessoryHeadwear);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(context->Delivered(F::AccessoryHeadwear), std::optional<bool>(false)) << "the worn hat is a stand-in";
    EXPECT_EQ(context->Delivered(F::Hair), std::optional<bool>(true));

    // A body that cannot be worn: reported once, the built-in body stays.
    reports.clear();
    // Unlike the missing hat, this bundle does arrive; it fails when the body is put on. That is
    // why the report speaks of an invalid base model and not of an asset that did not load.
    context->Metadata()->Set(F::BaseModel, Url("badbody"));
    ASSERT_TRUE(Settle(context));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Invalid BaseModel - " + Url("badbody")), std::string::npos) << reports[0];
    EXPECT_EQ(context->BaseModel()->Key(), "");
    EXPECT_EQ(context->Renderer()->SharedMesh(), context->BaseModel()->mesh.get());
    EXPECT_EQ(context->BuildCount(F::Hair), after[0]) << "nothing else rebuilt";
}

TEST_F(DovinaContextTest, TwoContextsShareTheBaseModelAndEachComesBackFromACaptureScope) {
    ReadyInitializer();
    DovinaContext* a = PlainContext("a");
    DovinaContext* b = PlainContext("b");
    ASSERT_TRUE(Settle(a));
    ASSERT_TRUE(Settle(b));
    ASSERT_NE(a->BaseModel(), nullptr);
    // The loaded model is one object with a use count, here 2, while each context has its own copy
    // of the mesh. Changing one avatar's mesh therefore cannot show on the other.
    EXPECT_EQ(a->BaseModel()->sharedBaseModel, b->BaseModel()->sharedBaseModel);
    EXPECT_EQ(DovinaBaseModel::UseCount(a->BaseModel()->sharedBaseModel.get()), 2);
    EXPECT_NE(a->BaseModel()->mesh, b->BaseModel()->mesh) << "each its own copy";

    // Gathers the values that a capture changes and has to return: root position and rotation,
    // head rotation and position, and the animator's culling mode. Equal tuples mean that nothing
    // was left behind.
    auto pose = [](DovinaContext* c) {
        engine::Transform* head = c->BonesMap().at("head");
        return std::make_tuple(c->GetTransform().LocalPosition(), c->GetTransform().LocalRotation(), head->LocalRotation(), head->LocalPosition(),
                               c->Animator()->CullingMode());
    };
    // The values set on this avatar are away from what a capture sets, so one that the scope
    // forgot to put back would show in the comparison.
    a->GetTransform().SetLocalPosition({5, 0, 2});
    a->GetTransform().SetLocalRotation(engine::Quaternion::Euler({0, 90, 0}));
    a->BonesMap().at("head")->SetLocalRotation(engine::Quaternion::Euler({20, 0, 0}));
    a->BonesMap().at("head")->SetLocalPosition({0.1f, 0.2f, 0.3f});
    a->Animator()->SetCullingMode(engine::AnimatorCullingMode::CullCompletely);
    b->GetTransform().SetLocalPosition({-3, 0, 0});
    b->BonesMap().at("head")->SetLocalRotation(engine::Quaternion::Euler({0, 0, 35}));
    const auto aBefore = pose(a);
    const auto bBefore = pose(b);

    const engine::Transform* reference = DovinaInitializer::BaseModelBones()[DovinaInitializer::BaseModelBoneIndexMap().at("head")];
    bool ran = false;
    {
        // The callback runs inside this call, with the avatar at the origin in the reference pose
        // and its renderer off. On return the renderer is on again, but the avatar is put back
        // only when the scope object is destroyed.
        DovinaDisposableScope capture = a->CreateCaptureScope(
            [&] {
                ran = true;
                EXPECT_LT(a->GetTransform().Position().Magnitude(), 1e-5f) << "at the origin";
                EXPECT_EQ(a->BonesMap().at("head")->LocalRotation(), reference->LocalRotation()) << "the reference pose";
                EXPECT_EQ(a->BonesMap().at("head")->LocalPosition(), reference->LocalPosition());
                EXPECT_EQ(a->Animator()->CullingMode(), engine::AnimatorCullingMode::AlwaysAnimate);
                EXPECT_FALSE(a->Renderer()->Enabled()) << "hidden while set up";
            },
            true);
        EXPECT_TRUE(ran);
        EXPECT_TRUE(a->Renderer()->Enabled());
        EXPECT_EQ(pose(b), bBefore) << "the other avatar is untouched";
    }
    EXPECT_EQ(pose(a), aBefore);
    EXPECT_EQ(pose(b), bBefore);
    EXPECT_TRUE(a->Renderer()->Enabled());

    // A component scope over the active colliders found when it opens.
    auto* active = scene_.CreateObject("collider", &a->GetTransform())->AddComponent<engine::BoxCollider>();
    auto* off = scene_.CreateObject("off", &a->GetTransform())->AddComponent<engine::BoxCollider>();
    off->SetEnabled(false);
    int begun = 0, ended = 0;
    {
        // The scope keeps the components found on opening. By the time it closes, its collider has
        // been disabled by the first callback, so a new search for active ones would miss it and
        // the second callback would not run.
        DovinaDisposableScope colliders = a->CreateComponentsScope<engine::Collider>(
            [&](engine::Collider& c) {
                ++begun;
                c.SetEnabled(false);
            },
            [&](engine::Collider& c) {
                ++ended;
                c.SetEnabled(true);
            });
        EXPECT_FALSE(active->Enabled());
    }
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(active->Enabled());
    EXPECT_FALSE(off->Enabled()) << "not active when the scope opened: left alone";

    // Destroying both keeps the built-in body's shared model.
    auto shared = a->BaseModel()->sharedBaseModel;
    scene_.DestroyImmediate(&a->GetObject());
    EXPECT_EQ(DovinaBaseModel::UseCount(shared.get()), 1);
    scene_.DestroyImmediate(&b->GetObject());
    EXPECT_EQ(DovinaSharedBaseModel::AliveCount(), 1u);
}

TEST_F(DovinaContextTest, ACaptureWhoseForcedUpdateRunsTheFullUpdatePutsTheAvatarBack) {
    ReadyInitializer();
    DovinaContext* a = PlainContext("a");
    ASSERT_TRUE(Settle(a));
    engine::Transform* head = a->BonesMap().at("head");
    a->GetTransform().SetLocalPosition({5, 0, 2});
    a->GetTransform().SetLocalRotation(engine::Quaternion::Euler({0, 90, 0}));
    head->SetLocalRotation(engine::Quaternion::Euler({20, 0, 0}));
    const engine::Vector3 position = a->GetTransform().LocalPosition();
    const engine::Quaternion rotation = a->GetTransform().LocalRotation(), headRotation = head->LocalRotation();

    // Dirty: the capture's forced update runs the full update, which opens the root scope again.
    a->Metadata()->DeformationIsDirty = true;
    const std::int32_t builds = a->BuildCount(F::BaseModel);
    {
        DovinaDisposableScope capture = a->CreateCaptureScope([] {}, true);
        // The cleared flag proves that the full update ran within the capture; without that, no
        // scope would have been nested and the next check would show nothing.
        EXPECT_FALSE(a->Metadata()->DeformationIsDirty) << "the full update ran inside";
        // With two scopes on the same root, closing the inner one must not put the avatar back.
        // Otherwise the capture would go on at position (5, 0, 2) instead of the origin.
        EXPECT_LT(a->GetTransform().Position().Magnitude(), 1e-5f) << "still at the origin after the inner scope closed";
    }
    EXPECT_EQ(a->BuildCount(F::BaseModel), builds);
    EXPECT_EQ(a->GetTransform().LocalPosition(), position);
    EXPECT_LT(engine::Quaternion::Angle(a->GetTransform().LocalRotation(), rotation), 1e-3f);
    EXPECT_LT(engine::Quaternion::Angle(head->LocalRotation(), headRotation), 1e-3f) << "the head bone comes back";
}

TEST_F(DovinaContextTest, AnotherBodyRebindsTheFaceAndABodyThatCannotBeWornFallsBackToTheBuiltInOne) {
    ReadyInitializer();
    DovinaContext* context = PlainContext("a");
    ASSERT_TRUE(Settle(context));
    // The built-in body's mesh with its face shapes stored one place further round: every shape
    // has another index than on the built-in body.
    auto items = DovinaBlendShape::BytesToBlendShapeItems(SyntheticDovinaBody::Make().blendShapeBytes);
    ASSERT_GT(items.size(), 2u);
    // Moves each shape one place down and the first to the end, so a shape at index 4 is now at 3.
    // A face still bound by the old numbers would read the wrong shape.
    std::rotate(items.begin(), items.begin() + 1, items.end());
    // The data starts with the number of shapes in four bytes, lowest first, followed by the
    // shapes themselves. Only the first byte is filled, which is enough for up to 255 shapes.
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(items.size()), 0, 0, 0};
    for (const auto& item : items) item.WriteTo(bytes);
    engine::Object* body = scene_.CreateObject("turned body");
    auto* bodyRenderer = scene_.CreateObject("mesh", &body->GetTransform())->AddComponent<engine::SkinnedMeshRenderer>();
    bodyRenderer->SetEnabled(false);
    engine::Mesh mesh(*DovinaInitializer::BaseModelMesh());
    bodyRenderer->SetSharedMesh(&mesh);
    auto* sprite = body->AddComponent<DovinaSpriteComponent>();
    sprite->spriteName = "DovinaBlendShape";
    const auto texture = DovinaExtraValue::EncodeToSprite(bytes);
    // The sprite gets a plain pointer, as the renderer does for the mesh, so both locals have to
    // stay alive while the body is in use.
    sprite->texture = texture.get();
    const auto result = std::make_shared<DovinaRequestResult>(DovinaEngineAsset{engine::Ref<engine::Object>(body), {}, false}, false);

    const int builtInFaceLong = context->BaseModel()->AllBlendShapeIndexes().at("dovina.faceLong");
    ASSERT_TRUE(context->SetBaseModel("turned", result));
    ASSERT_NE(context->BaseModel()->Key(), "");
    engine::SkinnedMeshRenderer* shown = context->Renderer();
    ASSERT_EQ(shown->SharedMesh(), context->BaseModel()->mesh.get());
    engine::Transform* headUpper = context->BonesMap().at("headUpper");
    // Sets one shape to 100 and the others to 0, applies the expressions and reads the y scale of
    // headUpper. A value of 1.15 is what faceLong gives at full weight, so success means the face
    // code takes this index for faceLong.
    auto faceLongDrives = [&](int index, const char* why) {
        for (int k = 0; k < shown->SharedMesh()->BlendShapeCount(); ++k) shown->SetBlendShapeWeight(k, k == index ? 100.0f : 0.0f);
        context->ApplyExpressions(false);
        return ::testing::AssertionResult(std::abs(headUpper->LocalScale().y - 1.15f) < 1e-4f) << why << ": " << headUpper->LocalScale().y;
    };
    const int faceLong = context->BaseModel()->AllBlendShapeIndexes().at("dovina.faceLong");
    // Makes sure the index really moved; were it the same on both bodies, the two checks after it
    // would contradict each other.
    ASSERT_NE(faceLong, builtInFaceLong);
    EXPECT_TRUE(faceLongDrives(faceLong, "faceLong read where the new body keeps it"));
    EXPECT_FALSE(faceLongDrives(builtInFaceLong, "the shape at the old body's index is another one"));

    // A body without a skinned renderer: reported, and the built-in body with its face bound again.
    std::vector<std::string> reports;
    context->OnCustomizeReport = [&](F, const std::string& text) { reports.push_back(text); };
    engine::Object* bare = scene_.CreateObject("bare body");
    const auto bad = std::make_shared<DovinaRequestResult>(DovinaEngineAsset{engine::Ref<engine::Object>(bare), {}, false}, false);
    // The call answers true even for a body it cannot wear, because the built-in one is put on in
    // its place. The failure shows in the report, not in the return value.
    EXPECT_TRUE(context->SetBaseModel("bare", bad));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Invalid BaseModel - bare"), std::string::npos) << reports[0];
    EXPECT_EQ(context->BaseModel()->Key(), "") << "the built-in body";
    EXPECT_EQ(shown->SharedMesh(), context->BaseModel()->mesh.get());
    // The built-in index has to work again here, which shows that the fallback binds the face anew
    // and does not keep the numbers of the turned body.
    EXPECT_TRUE(faceLongDrives(builtInFaceLong, "faceLong on the built-in body again"));
}

TEST_F(DovinaContextTest, TheBodysBoneExpressionsAreFoundOnTheAvatarAndAppliedByTheFullUpdate) {
    ReadyInitializer();
    DovinaContext* context = PlainContext("a");
    ASSERT_TRUE(Settle(context));
    // A body whose root bone carries an expression for the head: a little higher.
    engine::Object* body = scene_.CreateObject("expressive body");
    engine::Object* root = scene_.CreateObject("body", &body->GetTransform());
    engine::Object* expressions = scene_.CreateObject("expressions", &root->GetTransform());
    // An expression is matched to a bone by its name after the underscore, so _head moves head.
    // _nobone has no counterpart: the shared model holds both entries, while the context binds
    // only the one for the head.
    scene_.CreateObject("_head", &expressions->GetTransform())->GetTransform().SetLocalPosition({0, 0.02f, 0});
    scene_.CreateObject("_nobone", &expressions->GetTransform())->GetTransform().SetLocalPosition({0, 1, 0});
    auto* bodyRenderer = scene_.CreateObject("mesh", &body->GetTransform())->AddComponent<engine::SkinnedMeshRenderer>();
    bodyRenderer->SetEnabled(false);
    engine::Mesh mesh(*DovinaInitializer::BaseModelMesh());
    bodyRenderer->SetSharedMesh(&mesh);
    bodyRenderer->SetRootBone(&root->GetTransform());
    const auto result = std::make_shared<DovinaRequestResult>(DovinaEngineAsset{engine::Ref<engine::Object>(body), {}, false}, false);
    ASSERT_TRUE(context->SetBaseModel("expressive", result));
    ASSERT_EQ(context->BaseModel()->sharedBaseModel->modifierExpressions.size(), 2u);
    engine::Transform* head = context->BonesMap().at("head");
    ASSERT_EQ(context->BaseModel()->expressions.size(), 1u) << "only the bone the avatar has";
    EXPECT_EQ(context->BaseModel()->expressions.front().second.Get(), head);

    const engine::Vector3 before = head->LocalPosition();
    context->Metadata()->DeformationIsDirty = true;
    context->ForceUpdate();
    EXPECT_LT((head->LocalPosition() - (before + engine::Vector3{0, 0.02f, 0})).Magnitude(), 1e-5f);
    // One more frame must leave the head at 0.02 above its start and not at 0.04. The offset
    // therefore has to be added to the restored pose and not to the result of the frame before.
    stepper_.Step();
    EXPECT_LT((head->LocalPosition() - (before + engine::Vector3{0, 0.02f, 0})).Magnitude(), 1e-5f) << "once, frame after frame";
}

TEST_F(DovinaContextTest, AnEyeLensAssetSetsTheEyeMaterialsValuesAndItsColour) {
    DovinaDisposableAssetDecoder::Install([] { return DovinaInitializer::GetDefaultMaterial(F::EyeLens); });
    // The decoder is set for the whole process. A destructor takes it out even when an assertion
    // leaves the test early, so later tests do not inherit it.
    struct Uninstall {
        ~Uninstall() { DovinaAssetRequest::SetDisposableAssetDecoder(nullptr); }
    } uninstall;
    engine::Texture2D image(4, 2, engine::TextureFormat::RGBA32, false);
    image.SetPixels32(std::vector<engine::Color32>(8, engine::Color32(10, 20, 200, 255)));
    const std::vector<std::uint8_t> plain = image.EncodeToPNG();
    std::vector<std::uint8_t> lens = plain;
    const std::string values = R"({"_IrisSize": 0.3, "_UseLens": 1, "_ScleraColor": {"r": 1, "g": 0.5, "b": 0.25, "a": 1}})";
    std::vector<std::uint8_t> chunk;
    // The eye's chunk holds its text backwards, so the JSON is copied from its last byte to its
    // first before the chunk is made.
    APNGEncoder::Chunk::Make(DovinaEye::kChunkType, std::vector<std::uint8_t>(values.rbegin(), values.rend())).Write(chunk);
    // A PNG starts with a signature of 8 bytes and a header chunk of 25, made of length 4, type 4,
    // data 13 and checksum 4. Offset 33 is thus the first place where another chunk can stand.
    lens.insert(lens.begin() + 33, chunk.begin(), chunk.end()); // after the signature and the header
    peer_.AddAsset("EYE_LENS", lens);
    peer_.AddAsset("EYE_PLAIN", plain);
    DovinaMetadata description;
    description.Set(F::EyeLens, "EYE_LENS#");
    // Two different colours are given so that the result tells which one was used: red with the
    // lens on, green once the default eye is back.
    description.SetColor(F::EyeLens, "FF0000");
    description.SetColor(F::Eye, "00FF00");
    peer_.SetCharacter("eve", description.ToJSON());
    ReadyInitializer();
    // Read from the default material beforehand, as the value the eye has to return to when the
    // lens is taken off.
    const float defaultIris = DovinaInitializer::GetDefaultMaterial(F::EyeLens)->GetFloat("_IrisSize");

    DovinaContext* context = LoadFromPeer("eve");
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(Settle(context));
    engine::Material* eye = context->GetMaterial(DovinaContext::MaterialType::Eye);
    ASSERT_NE(eye, nullptr);
    EXPECT_FLOAT_EQ(eye->GetFloat("_IrisSize"), 0.3f) << "the lens's own values";
    EXPECT_EQ(eye->GetColor("_ScleraColor"), engine::Color(1, 0.5f, 0.25f, 1));
    // The number 1 under _UseLens has to switch the shader keyword as well as set a value, and the
    // keyword has to go again with the lens.
    EXPECT_TRUE(eye->IsKeywordEnabled("USE_LENS"));
    ASSERT_NE(eye->MainTexture(), nullptr);
    EXPECT_EQ(eye->MainTexture()->Width(), 4) << "the lens image";
    EXPECT_EQ(eye->GetMainColor(), engine::Color(1, 0, 0, 1)) << "the lens colour";

    // An image without the eye's values is no lens: the default eye, in the eye colour.
    context->Metadata()->Set(F::EyeLens, "EYE_PLAIN#");
    ASSERT_TRUE(Settle(context));
    EXPECT_FLOAT_EQ(eye->GetFloat("_IrisSize"), defaultIris);
    EXPECT_FALSE(eye->IsKeywordEnabled("USE_LENS"));
    EXPECT_EQ(eye->GetMainColor(), engine::Color(0, 1, 0, 1));
}

TEST_F(DovinaContextTest, AMakeupSetsOwnEyelashWinsInWhiteAndTheEyelashComesBackWithoutIt) {
    DovinaDisposableAssetDecoder::Install([] { return DovinaInitializer::GetDefaultMaterial(F::EyeLens); });
    struct Uninstall {
        ~Uninstall() { DovinaAssetRequest::SetDisposableAssetDecoder(nullptr); }
    } uninstall;
    // The two images differ in size, 4 for the eyelash's own and 8 for the set's, so the texture's
    // width tells which of them is shown.
    peer_.AddAsset("LASH", Png(4, engine::Color32(200, 0, 0, 255)));
    const auto set = Zip("EyeLash_01.png", Png(8, engine::Color32(0, 200, 0, 255)));
    ASSERT_FALSE(set.empty());
    peer_.AddAsset("SET", set);
    DovinaMetadata description;
    description.Set(F::EyeLash, "LASH#");
    description.SetColor(F::EyeLash, "0000FF");
    description.Set(F::MakeupSet, "SET#");
    peer_.SetCharacter("lash", description.ToJSON());
    ReadyInitializer();

    DovinaContext* context = LoadFromPeer("lash");
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(Settle(context));
    engine::Material* lash = context->GetMaterial(DovinaContext::MaterialType::Eyelash);
    ASSERT_NE(lash, nullptr);
    ASSERT_NE(lash->MainTexture(), nullptr);
    EXPECT_EQ(lash->MainTexture()->Width(), 8) << "the set's eyelash";
    // The blue given for the eyelash belongs to its own image and is not laid over the set's. It
    // stays in the metadata and is back once the set is gone.
    EXPECT_EQ(lash->GetMainColor(), engine::Color::White());

    // An empty value takes the set off. The eyelash was not set again, so its image and colour
    // have to come from what the metadata still holds.
    context->Metadata()->Set(F::MakeupSet, "");
    ASSERT_TRUE(Settle(context));
    ASSERT_NE(lash->MainTexture(), nullptr);
    EXPECT_EQ(lash->MainTexture()->Width(), 4) << "the eyelash's own";
    EXPECT_EQ(lash->GetMainColor(), engine::Color(0, 0, 1, 1));
}

TEST_F(DovinaContextTest, TheInitializersPassesRestoreAndUpdateRealContextsEachFrame) {
    ReadyInitializer();
    DovinaContext* a = PlainContext("a");
    DovinaContext* manual = PlainContext("manual");
    // This context is left out of the restoring pass. Its last frame number is noted and compared
    // with itself after three more steps, while the other context's number has to keep up with the
    // frame count.
    manual->SetExpressionManualUpdate(true);
    ASSERT_TRUE(Settle(a));
    stepper_.Step();
    EXPECT_EQ(a->LastUpdatedFrame, engine::Time::FrameCount()) << "restored in this frame's pass";
    const auto manualFrame = manual->LastUpdatedFrame;
    stepper_.Step(3);
    EXPECT_EQ(a->LastUpdatedFrame, engine::Time::FrameCount());
    EXPECT_EQ(manual->LastUpdatedFrame, manualFrame) << "a context driving its own face is never restored";
    EXPECT_FALSE(a->IsContentLoading());
}

TEST_F(DovinaContextTest, ALoaderOfNoDescriptionMakesADefaultAvatarAndOneWhoseKitFailedSaysWhy) {
    ReadyInitializer();
    engine::Object* host = scene_.CreateObject("host");
    auto* loader = host->AddComponent<DovinaCharacterMetadataLoader>();
    int created = 0, initialized = 0;
    loader->ContextCreated = [&] { ++created; };
    loader->OnInitialized = [&] { ++initialized; };
    ASSERT_TRUE(StepUntil([&] { return loader->IsInitialized(); }));
    EXPECT_EQ(created, 1);
    EXPECT_EQ(initialized, 1);
    ASSERT_NE(loader->Context(), nullptr);
    EXPECT_EQ(loader->Context()->GetTransform().Parent(), &host->GetTransform());
    // The loader turns the room properties off on the avatar it makes, while ordinary ones such as
    // the hair stay on.
    for (auto room : {F::RoomWallpaper, F::RoomFloor, F::RoomMiddleRight}) EXPECT_TRUE(loader->Context()->IsPropertyDisabled(room));
    EXPECT_FALSE(loader->Context()->IsPropertyDisabled(F::Hair));

    // In place: no child is made.
    engine::Object* inplace = DovinaInitializer::InstantiateBaseModel(scene_, nullptr);
    inplace->SetActive(true);
    auto* own = inplace->AddComponent<DovinaCharacterMetadataLoader>();
    // With this flag the loader's own object becomes the avatar, so it has to be a copy of the
    // base model already, unlike the plain host above.
    own->Inplace = true;
    ASSERT_TRUE(StepUntil([&] { return own->IsInitialized(); }));
    EXPECT_EQ(&own->Context()->GetObject(), inplace);

    // A kit whose internal archive is gone: every loader hears the same reason.
    scene_.DestroyAll();
    DovinaInitializer::ResetForNewRun();
    DovinaAssetRequest::ResetForNewRun();
    AssetBundleRef::ForgetLoadedBundles();
    std::filesystem::remove(root_ / "streaming" / DovinaStreamingAssets::DOVINA_STREAMING_ASSET_DIRECTORY / DovinaInitializer::InternalResourceAssetBundleName);
    scene_.CreateObject("pump")->AddComponent<DovinaAssetPump>();
    std::vector<std::string> heard;
    std::vector<DovinaCharacterMetadataLoader*> loaders;
    for (int i = 0; i < 2; ++i) {
        auto* failing = scene_.CreateObject("failing")->AddComponent<DovinaCharacterMetadataLoader>();
        // Two loaders wait for the same initializer, and each has to be told of the failure; the
        // wait below ends only when both handlers have run.
        failing->OnFailed = [&](const std::string& why) { heard.push_back(why); };
        loaders.push_back(failing);
    }
    ASSERT_TRUE(StepUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard[0], heard[1]);
    // A search that may match only at position 0 tests the beginning of the text, so the detail
    // after the fixed part is free to vary.
    EXPECT_EQ(heard[0].rfind(DovinaInitializer::kInternalArchiveFailure, 0), 0u) << heard[0];
    EXPECT_EQ(loaders[0]->Context(), nullptr);
}

TEST_F(DovinaContextTest, ALoaderWhoseContentDoesNotComeInTimeFailsAndSaysSo) {
    ReadyInitializer();
    peer_.AddAsset("HAIR_HELD", Bundle("held"));
    // The peer takes the request but keeps the answer back, so the hair is still loading when the
    // half second set below has passed.
    peer_.HoldAssets(true);
    auto* loader = scene_.CreateObject("late")->AddComponent<DovinaCharacterMetadataLoader>();
    loader->metadata = std::make_unique<DovinaMetadata>();
    loader->metadata->Set(F::Hair, "HAIR_HELD#");
    loader->maxWaitSeconds = 0.5;
    std::string heard;
    loader->OnFailed = [&](const std::string& why) { heard = why; };
    const bool ended = StepUntil([&] { return loader->IsInitialized() || loader->LoadError(); });
    // Released before the assertions, so that the peer is not left holding an answer when one of
    // them ends the test.
    peer_.HoldAssets(false);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(loader->IsInitialized());
    EXPECT_EQ(loader->LoadError().value_or(""), "the avatar's content did not come in time");
    EXPECT_EQ(heard, "the avatar's content did not come in time");
}

TEST_F(DovinaContextTest, ThePlainLoaderTakesItsProvidersDescriptionAndCanMakeTheBakedContext) {
    ReadyInitializer();
    DovinaMetadata described;
    described.Name = "Cy";
    auto provider = std::make_shared<DovinaCustomMetadataProvider>();
    provider->DefaultMetadata = described.ToJSON();
    // The same provider runs once plain and once baked, so the two cases differ only in the class
    // of context made. The third has no provider and must give an avatar without a name and not an
    // error.
    const struct {
        const char* label;
        std::shared_ptr<DovinaCustomMetadataProvider> provider;
        bool baked;
        std::string name;
    } cases[] = {
        {"a provider, plain", provider, false, "Cy"},
        {"a provider, baked", provider, true, "Cy"},
        {"no provider: the default avatar", nullptr, false, ""},
    };
    for (const auto& c : cases) {
        auto* loader = scene_.CreateObject(c.label)->AddComponent<DovinaCharacterLoader>();
        loader->metadataProvider = c.provider;
        loader->baked = c.baked;
        ASSERT_TRUE(StepUntil([&] { return loader->IsInitialized() || loader->LoadError(); })) << c.label;
        ASSERT_FALSE(loader->LoadError()) << c.label << ": " << loader->LoadError().value_or("");
        ASSERT_NE(loader->Context(), nullptr) << c.label;
        EXPECT_EQ(dynamic_cast<DovinaBakedContext*>(loader->Context()) != nullptr, c.baked) << c.label;
        EXPECT_EQ(loader->Context()->Metadata()->Name.value_or(""), c.name) << c.label;
        EXPECT_EQ(loader->Context()->GetObject().Name(), DovinaContext::kContextObjectName) << c.label;
    }
}

TEST_F(DovinaContextTest, ACustomLoaderTakesItsProviderThenFollowsItsPropertiesAssetsAndColours) {
    ReadyInitializer();
    DovinaMetadata base;
    base.Name = "Bo";
    base.Set(F::Hair, Url("hair"));
    auto provider = std::make_shared<DovinaCustomMetadataProvider>();
    provider->DefaultMetadata = base.ToJSON();
    provider->Deformations = R"([{"name":"head","scaleX":1.2,"scaleY":1.2,"scaleZ":1.2}])";
    engine::Object* myTop = scene_.CreateObject("my top");
    myTop->SetActive(false);
    provider->allProperties.push_back({F::ClothesTop, true, {engine::Ref<engine::Object>(myTop), {}, nullptr}, {}, {1, 1, 1, 1}});

    engine::Object* host = scene_.CreateObject("custom");
    auto* loader = host->AddComponent<DovinaCharacterCustomLoader>();
    loader->metadataProvider = provider;
    // Two cases side by side: the hair is active but has no asset, so its value is emptied and its
    // colour taken; the headwear is inactive, so its blue must not reach the metadata.
    loader->allProperties.push_back({F::Hair, true, {}, {1, 0, 0, 1}});
    loader->allProperties.push_back({F::AccessoryHeadwear, false, {}, {0, 0, 1, 1}});
    ASSERT_TRUE(StepUntil([&] { return loader->IsInitialized() || loader->LoadError(); }));
    DovinaContext* context = loader->Context();
    ASSERT_NE(context, nullptr);
    // The loader's own first look: hair has no asset of its own, so its value is cleared.
    ASSERT_TRUE(Settle(context));
    EXPECT_EQ(context->Metadata()->Name.value_or(""), "Bo");
    ASSERT_TRUE(context->Metadata()->Deformations.has_value());
    EXPECT_EQ(context->Metadata()->Deformations->front().name, "head");
    const std::string topValue = context->Metadata()->Get(F::ClothesTop);
    // An object handed over directly has no address to store, so the metadata gets a made-up value
    // that begins with a dollar sign and the property's name.
    ASSERT_EQ(topValue.rfind("$ClothesTop", 0), 0u) << topValue;
    IDovinaDeformable* top = context->GetWearable(Kind::Cloth, F::ClothesTop);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Owner()->Name(), "my top");
    EXPECT_EQ(context->Metadata()->Get(F::Hair), "") << "an active property without an asset empties its value";
    EXPECT_EQ(context->Metadata()->GetColor(F::Hair), engine::Color(1, 0, 0, 1));
    EXPECT_NE(context->Metadata()->GetColor(F::AccessoryHeadwear), engine::Color(0, 0, 1, 1)) << "inactive properties are not followed";

    // A colour changed on the loader reaches the metadata; no part is rebuilt for it.
    const int topBuilds = context->BuildCount(F::ClothesTop);
    // The list is plain data and nothing announces a change to it. The loader notices the new
    // colour on a later frame, hence the steps before the check.
    loader->allProperties[0].color = {0, 1, 0, 1};
    stepper_.Step(2);
    EXPECT_EQ(context->Metadata()->GetColor(F::Hair), engine::Color(0, 1, 0, 1));
    ASSERT_TRUE(Settle(context));
    EXPECT_EQ(context->BuildCount(F::ClothesTop), topBuilds);

    // An asset set on the loader is worn.
    engine::Object* hat = scene_.CreateObject("my hat");
    hat->SetActive(false);
    // Entry 0 is the Hair property, so the object is worn as hair although it is called a hat. The
    // kind comes from the property's flag and not from the object.
    loader->allProperties[0].asset.object = hat;
    stepper_.Step(2);
    ASSERT_TRUE(Settle(context));
    ASSERT_NE(context->GetWearable(Kind::Hair, F::Hair), nullptr);
    EXPECT_EQ(context->GetWearable(Kind::Hair, F::Hair)->Owner()->Name(), "my hat");

    // From the platform's answer, and gone once loaded when asked to.
    DovinaMetadata answered;
    answered.Name = "Cy";
    peer_.SetCharacter("cy", answered.ToJSON());
    auto* fromHash = scene_.CreateObject("hashed")->AddComponent<DovinaCharacterCustomLoader>();
    fromHash->Hashcode = "cy";
    fromHash->destroyWhenContextLoaded = true;
    // The loader goes away once its context is loaded, so it is watched through a reference that
    // turns empty when the object is destroyed. The context is kept in a reference of its own and
    // has to outlive the loader.
    engine::Ref<DovinaCharacterCustomLoader> fromHashRef(fromHash);
    engine::Ref<DovinaContext> cy;
    fromHash->OnInitialized = [&] { cy = fromHashRef->Context(); };
    // Waits for both events, the context handed over and the loader gone, since the second may
    // come some frames after the first.
    ASSERT_TRUE(StepUntil([&] { return cy.Get() != nullptr && !fromHashRef; }));
    EXPECT_EQ(cy->Metadata()->Name.value_or(""), "Cy");
}

TEST_F(DovinaContextTest, TheHumanoidBuilderAndTheLevelOfDetailReadersSeeTheContextThroughItsInterfaces) {
    ReadyInitializer();
    DovinaContext* context = PlainContext("rigged");
    ASSERT_TRUE(Settle(context));
    IDovinaHumanoidContext& humanoid = *context;
    EXPECT_EQ(humanoid.BaseModelName(), "DovinaBaseModel");
    EXPECT_EQ(humanoid.BaseModelAvatar(), DovinaInitializer::BaseModelAvatar());
    const engine::Transform* templateHead = DovinaInitializer::BaseModelBones()[DovinaInitializer::BaseModelBoneIndexMap().at("head")];
    ASSERT_TRUE(humanoid.BaseModelBoneLocalPosition("head").has_value());
    EXPECT_EQ(*humanoid.BaseModelBoneLocalPosition("head"), templateHead->LocalPosition());
    EXPECT_FALSE(humanoid.BaseModelBoneLocalPosition("no such bone").has_value());

    // A dynamic rig from the deformations, the animation state kept around the change.
    std::vector<DovinaMetadata::DeformationItem> deformations(1, DovinaMetadata::DeformationItem("head"));
    // The offset is added to the template's bone position, so the head in the rig's skeleton has
    // to sit 0.05 above where the base model has it.
    deformations[0].positionY = 0.05f;
    ASSERT_TRUE(DovinaCustomAvatarBuilder::EnsureAvatar(humanoid, &deformations));
    const engine::Avatar* rig = context->Animator()->GetAvatar();
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->Name(), DovinaCustomAvatarBuilder::DynamicAvatarName);
    for (const auto& bone : rig->Description().skeleton) {
        if (bone.name == "head") {
            EXPECT_LT((bone.position - (templateHead->LocalPosition() + engine::Vector3{0, 0.05f, 0})).Magnitude(), 1e-5f);
        }
    }
    // Each humanoid bone must lead to a transform below this avatar. A rig bound to the template's
    // bones would also give non-null answers but would move the wrong object.
    for (int b = 0; b < engine::HumanTrait::BoneCount; ++b) {
        const engine::Transform* t = context->Animator()->GetBoneTransform(static_cast<engine::HumanBodyBones>(b));
        ASSERT_NE(t, nullptr) << engine::HumanTrait::BoneName(static_cast<engine::HumanBodyBones>(b));
        EXPECT_TRUE(t->IsChildOf(&context->GetTransform()));
    }
    // No deformations means that no rig of its own is needed, and the animator has to get back the
    // very avatar object of the base model.
    EXPECT_TRUE(DovinaCustomAvatarBuilder::EnsureAvatar(humanoid, nullptr)) << "back to the base model's rig";
    EXPECT_EQ(context->Animator()->GetAvatar(), DovinaInitializer::BaseModelAvatar().get());

    IDovinaLODContext& lod = *context;
    context->DovinaLodFlagses = DovinaLODFlags::DisableBlendShapes;
    EXPECT_EQ(lod.LODFlags(), DovinaLODFlags::DisableBlendShapes);
}

TEST_F(DovinaContextTest, TheUpdateCycleShowsTheBodyOnceForcesInPlaceAndWaitsOnlyWhenDirty) {
    ReadyInitializer();
    engine::Object* avatar = DovinaInitializer::InstantiateBaseModel(scene_, nullptr);
    avatar->SetActive(true);
    auto* context = avatar->AddComponent<DovinaContext>();
    EXPECT_FALSE(context->Renderer()->Enabled()) << "hidden from the start";
    context->Initialize(nullptr);
    EXPECT_TRUE(context->WaitContentLoading()) << "a new context has every property dirty";
    // Forced updates do not show the body, whatever they prepare.
    for (int i = 0; i < 200 && context->IsContentLoading(); ++i) {
        context->ForceUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        DovinaRoutineRunner::Tick();
    }
    ASSERT_FALSE(context->IsContentLoading());
    EXPECT_FALSE(context->Renderer()->Enabled()) << "only an ordinary update shows it";
    EXPECT_FALSE(context->WaitContentLoading()) << "nothing to wait for when idle";
    stepper_.Step();
    EXPECT_TRUE(context->Renderer()->Enabled());

    // A forced update animates always until the next ordinary one puts the culling back.
    context->Animator()->SetCullingMode(engine::AnimatorCullingMode::CullCompletely);
    context->Metadata()->SetColor(F::EyeLash, "FF00FF");
    context->ForceUpdate();
    // The colour needs nothing to be fetched, so the change is complete when ForceUpdate returns
    // and can be checked without a step.
    EXPECT_FALSE(context->IsContentLoading()) << "assets at hand: the full update ran in the call";
    EXPECT_EQ(context->GetMaterial(DovinaContext::MaterialType::Eyelash)->GetMainColor(), engine::Color(1, 0, 1, 1));
    EXPECT_EQ(context->Animator()->CullingMode(), engine::AnimatorCullingMode::AlwaysAnimate);
    stepper_.Step();
    EXPECT_EQ(context->Animator()->CullingMode(), engine::AnimatorCullingMode::CullCompletely);

    // A dirty property's wait ends after the next completed update.
    context->Metadata()->SetColor(F::Eye, "123456");
    // The wait is a callable that answers true for as long as there is something to wait for. It
    // is empty when the context is idle, so it has to be tested before it is called.
    auto wait = context->WaitContentLoading();
    ASSERT_TRUE(wait);
    EXPECT_TRUE(wait());
    ASSERT_TRUE(StepUntil([&] { return !wait(); }));

    // Switching particle systems to what they are changes nothing; the first switch reaches the items.
    EXPECT_FALSE(context->DisableParticleSystems());
    context->SetDisableParticleSystems(false);
    context->SetDisableParticleSystems(true);
    EXPECT_TRUE(context->DisableParticleSystems());
}

TEST_F(DovinaContextTest, WornItemsFollowTheDressRulesAndTheirParents) {
    ReadyInitializer();
    const struct {
        const char* label;
        std::vector<std::pair<F, std::string>> wear;
        bool defaultTop, defaultBottom;
    } cases[] = {
        {"nothing worn: the default top and bottom", {}, true, true},
        {"a dress: neither default", {{F::ClothesDress, "top"}}, false, false},
        {"a top alone: the default bottom", {{F::ClothesTop, "top"}}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        DovinaContext* context = PlainContext(c.label);
        for (const auto& [flag, bundle] : c.wear) context->Metadata()->Set(flag, Url(bundle));
        ASSERT_TRUE(Settle(context));
        auto* top = context->GetWearable(Kind::Cloth, F::ClothesTop);
        auto* bottom = context->GetWearable(Kind::Cloth, F::ClothesBottom);
        // The two sides compare as yes or no. With a top of one's own there is a part, but it is
        // called assets/top.prefab and not TOP_00, so the left side is false as the table says; a
        // missing part gives false too.
        EXPECT_EQ(top != nullptr && top->Owner()->Name() == "TOP_00", c.defaultTop);
        EXPECT_EQ(bottom != nullptr && bottom->Owner()->Name() == "BTM_00", c.defaultBottom);
        scene_.DestroyImmediate(&context->GetObject());
    }

    // The same item again is not made again; without a "head" bone headwear goes on the body.
    DovinaContext* context = PlainContext("again");
    context->Metadata()->Set(F::AccessoryHeadwear, Url("hat"));
    ASSERT_TRUE(Settle(context));
    engine::Object* hat = context->GetWearable(Kind::Headwear, F::AccessoryHeadwear)->Owner();
    // Marks the headwear for another look with its value unchanged. The context has to see that
    // the same item is worn: the object stays and the count remains 1.
    context->Metadata()->SetDirtyFlags({F::AccessoryHeadwear});
    ASSERT_TRUE(Settle(context));
    EXPECT_EQ(context->GetWearable(Kind::Headwear, F::AccessoryHeadwear)->Owner(), hat);
    EXPECT_EQ(context->BuildCount(F::AccessoryHeadwear), 1);
    DovinaContext* other = PlainContext("headless 2");
    // Both the bone's name and the animator's rig are taken away, so neither can lead to a head.
    // The hair must then hang on the renderer's transform and not be dropped.
    for (auto* bone : other->Renderer()->Bones()) {
        if (bone->Name() == "head") bone->GetObject().SetName("not a head");
    }
    other->Animator()->SetAvatar(nullptr);
    other->Metadata()->Set(F::Hair, Url("hair"));
    ASSERT_TRUE(Settle(other));
    ASSERT_NE(other->GetWearable(Kind::Hair, F::Hair), nullptr);
    EXPECT_EQ(other->GetWearable(Kind::Hair, F::Hair)->Owner()->GetTransform().Parent(), &other->Renderer()->GetTransform());
}

TEST(DovinaCharacterHashLoader, TheCharacterMemberIsParsedNotCountedByBraces) {
    DovinaMetadata named;
    // The closing brace inside the name would end the object early for a reader that counts
    // braces, so the whole name coming back shows that texts are read as texts.
    named.Name = "a } tricky { name";
    named.Set(F::Hair, "$hair-key");
    const std::string character = named.ToJSON();
    // The answers cover where the member may stand and in what form. In the case with two of them,
    // the nested object comes before the number 3 and is taken. The 600 nested arrays must give no
    // description, like the other unusable answers.
    const struct {
        const char* label;
        std::string answer;
        bool found;
    } cases[] = {
        {"an object with braces inside texts", R"({"isSuccess":true,"character":)" + character + "}", true},
        {"after a member holding braces", R"({"note":"}{","character":)" + character + R"(,"after":{"x":{"y":1}}})", true},
        {"the object as a text", R"({"character":)" + engine::Json(character).dump() + "}", true},
        {"inside another member", R"({"isSuccess":true,"data":{"user":{"character":)" + character + "}}}", true},
        {"inside an array", R"({"items":[1,{"character":)" + character + "}]}", true},
        {"the first in the document's order", R"({"a":{"character":)" + character + R"(},"character":3})", true},
        {"no member", R"({"isSuccess":true})", false},
        {"an empty object", R"({"character":{}})", false},
        {"a number", R"({"character":3})", false},
        {"not JSON", R"({"character":{"Name":"x")", false},
        {"empty", "", false},
        {"too deep", std::string(600, '[') + std::string(600, ']'), false},
    };
    // An answer naming a local file for an asset: the value is refused, the rest is read.
    DovinaMetadata local;
    local.Set(F::Hair, "/etc/passwd#x");
    local.Set(F::ClothesTop, "@content-id");
    auto read = DovinaCharacterHashLoader::MetadataFromAnswer(R"({"character":)" + local.ToJSON() + "}");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Get(F::Hair), "");
    EXPECT_EQ(read->Get(F::ClothesTop), "@content-id");
    for (const auto& c : cases) {
        auto metadata = DovinaCharacterHashLoader::MetadataFromAnswer(c.answer);
        // An answer without a usable description gives a null pointer and no exception, so good
        // and bad cases run through the same loop. The contents are looked at only where a
        // description was both expected and found.
        EXPECT_EQ(metadata != nullptr, c.found) << c.label;
        if (metadata && c.found) {
            EXPECT_EQ(metadata->Name.value_or(""), "a } tricky { name") << c.label;
            EXPECT_EQ(metadata->Get(F::Hair), "$hair-key") << c.label;
        }
    }
}

} // namespace
} // namespace qv
