// The avatar-platform actor over a fake kit: one that builds its avatar, one that never finishes,
// and none at all.
#include "characters/dovina/DovinaActor.h"
#include "characters/dovina/DovinaEvents.h"
#include "characters/dovina/DovinaPlatform.h"
#include "characters/dovina/IDovinaCharacterLoader.h"
#include "characters/dovina/IDovinaContext.h"
#include "characters/dovina/IDovinaMetadata.h"

#include "animation/actors/FacialAnimation.h"
#include "animation/actors/InteractionsRigManager.h"
#include "animation/actors/LookAtAnimation.h"
#include "characters/shadow/DovinaContactShadow.h"
#include "content/DovinaCCInstance.h"
#include "content/ContentLoadWarnings.h"
#include "engine/Animator.h"
#include "engine/Avatar.h"
#include "engine/Material.h"
#include "engine/Loop.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace qv {
namespace {

using engine::Object;

// What the actor asked of the fake kit. Calls that must come exactly once are counted rather than
// flagged. The log lives in FakePlatform; the metadata, loader and context only point to it, so
// the platform has to outlive them.
struct KitLog {
    std::vector<std::string> parsed;
    int forceUpdates = 0;
    int allDirty = 0;
    int clears = 0;
    int ensures = 0;
    bool particlesOff = false;
    bool manualExpressions = false;
    // Up on begin, down on end: 0 after a load means that the snapshots were closed as often as
    // they were opened.
    int snapshotDepth = 0;
};

class FakeMetadata : public IDovinaMetadata {
public:
    explicit FakeMetadata(KitLog& log) : log(log) {}
    void SetAllDirty() override { ++log.allDirty; }
    KitLog& log;
};

class FakeContext : public engine::Component, public IDovinaContext {
public:
    KitLog* log = nullptr;
    std::shared_ptr<FakeMetadata> metadata;
    int framesOfLoading = 0;  // < 0: never done
    // Only positive values count down, while IsContentLoading tests for non-zero. So 3 reads as
    // loading until the third update brings it to 0, and -1 is left alone and stays loading for
    // good.
    void Update() override {
        if (framesOfLoading > 0) --framesOfLoading;
    }
    void SetDisableParticleSystems(bool disable) override { log->particlesOff = disable; }
    bool IsContentLoading() const override { return framesOfLoading != 0; }
    void ForceUpdate() override { ++log->forceUpdates; }
    void SetExpressionManualUpdate(bool manual) override { log->manualExpressions = manual; }
    void ClearModifiers() override { ++log->clears; }
    IDovinaMetadata* Metadata() const override { return metadata.get(); }
    void EnsureAvatar() override { ++log->ensures; }
    void BeginDeformationSnapshot(bool) override { ++log->snapshotDepth; }
    void EndDeformationSnapshot() override { --log->snapshotDepth; }
    std::set<std::string> missing;
    // Looks at the name alone: a listed part counts as missing even when the description leaves it
    // empty, unlike what the interface promises for empty properties. The actor therefore has to
    // leave such parts out itself for a test with them to pass.
    bool PartLoaded(const std::string& name) const override { return !missing.contains(name); }
};

// Makes the avatar when started: "Dovina Context" with a body 1.8 * 0.9 high whose lowest point is
// 0.05 above the host, and a worn item whose children the rig preparation removes.
class FakeLoader : public engine::Component, public IDovinaCharacterLoader {
public:
    KitLog* log = nullptr;
    std::shared_ptr<FakeMetadata> metadata;
    int framesOfLoading = 0;
    engine::Mesh* body = nullptr;
    engine::Ref<FakeContext> context;
    Event created;
    std::optional<std::string> loadError;
    std::set<std::string> missing;

    // Runs when the engine starts the component, not when it is added, so right after
    // AddCharacterLoader there is no avatar yet. The object must be a direct child of the host
    // under this name, or DovinaEvents::DovinaContextGO does not find it.
    void Start() override {
        Object* avatar = GetScene().CreateObject(DovinaEvents::CONTEXT_OBJECT_NAME, &GetTransform());
        // The kit's rig: the base model, hips, head and eyes, posed away from the description's pose.
        engine::HumanDescription description;
        // The first skeleton bone has the name BaseModelName returns, which keeps
        // GetMaskedHumanDescription on this description instead of the kit's default.
        description.skeleton.push_back({"BaseModel", {}, engine::Quaternion::Identity()});
        engine::Transform* parent = &avatar->GetTransform();
        for (auto [name, human] : {std::pair{"hips", "Hips"}, std::pair{"head", "Head"}, std::pair{"eye_L", "LeftEye"}, std::pair{"eye_R", "RightEye"}}) {
            Object* bone = GetScene().CreateObject(name, parent);
            // The rig stands at y 0.5 while the description below says 0.4, so a rebuilt skeleton
            // that shows 0.5 must have taken its pose from the rig.
            bone->GetTransform().SetLocalPosition({0, 0.5f, 0.01f});
            description.skeleton.push_back({name, {0, 0.4f, 0}, engine::Quaternion::Identity()});
            description.human.push_back({human, name});
            // The chain is hips, then head; the parent stays at the head after eye_L, so eye_R
            // becomes its sibling and not its child.
            if (std::string(name) != "eye_L") parent = &bone->GetTransform();
        }
        avatar->AddComponent<engine::Animator>()->SetAvatar(engine::Avatar::BuildHumanAvatar("Kit avatar", description));
        FakeContext* c = avatar->AddComponent<FakeContext>();
        c->log = log;
        c->metadata = metadata;
        c->framesOfLoading = framesOfLoading;
        c->missing = missing;
        context = c;
        Object* skin = GetScene().CreateObject("Body", &avatar->GetTransform());
        skin->AddComponent<engine::SkinnedMeshRenderer>()->SetSharedMesh(body);
        Object* hat = GetScene().CreateObject("Hat", &avatar->GetTransform());
        Object* wornItem = GetScene().CreateObject("Glasses", &hat->GetTransform());
        wornItem->AddComponent<engine::SkinnedMeshRenderer>()->SetSharedMesh(body);
        GetScene().CreateObject("Lens", &wornItem->GetTransform());
        // May still be empty, since DovinaEvents::Relay sets it only a frame after its own start.
        // The search by name in DovinaEvents::Update covers that case.
        if (created) created();
    }
    IDovinaContext* Context() const override { return context.Get(); }
    void SetContextCreated(Event event) override { created = std::move(event); }
    // The fake drops this listener, so "initialised" is never reported and the actor has to become
    // ready without it.
    void SetOnInitialized(Event) override {}
    const std::optional<std::string>& LoadError() const override { return loadError; }
};

// A test sets framesOfLoading, missing or loaderError before it loads; AddCharacterLoader copies
// them into the loader, so a later change does not reach a loader that already exists.
class FakePlatform : public IDovinaPlatform {
public:
    KitLog log;
    int framesOfLoading = 3;
    std::set<std::string> missing;                 // parts the platform did not deliver
    std::optional<std::string> loaderError;        // the loader gives up with this at once
    engine::Mesh body{"AvatarBody"};
    FakePlatform() {
        // The lowest point is at 0.05 and the highest at 0.05 + 1.62 = 1.67, so the body is 1.62
        // high, which is 0.9 of DEFAULT_CHARACTER_HEIGHT.
        body.SetVertices({{0, 0.05f, 0}, {0.2f, 0.05f, 0}, {0, 0.05f + 1.8f * 0.9f, 0}});
        body.SetTriangles({0, 1, 2});
    }
    std::string BaseModelName() const override { return "BaseModel"; }
    engine::HumanDescription CreateDefaultHumanDescription() const override {
        engine::HumanDescription d;
        // Differs in name and scale from what CreateDefaultHumanDesciption writes to the first
        // bone, so a result taken from this default would show whether both were replaced.
        d.skeleton.push_back({"Armature", {}, engine::Quaternion::Identity(), {2, 2, 2}});
        d.skeleton.push_back({"hips", {0, 1, 0}, engine::Quaternion::Identity()});
        d.human.push_back({"Hips", "hips"});
        d.human.push_back({"LeftEye", "eye_L"});
        return d;
    }
    // A request is only stored, so no bundle arrives unless a test calls the stored function
    // itself.
    void LoadInternalBundleMaterials(MaterialsLoaded done) override { bundleRequests.push_back(std::move(done)); }
    std::vector<engine::Material*> BaseModelMaterials() override {
        std::vector<engine::Material*> out;
        for (auto& m : baseMaterials) out.push_back(m.get());
        return out;
    }
    std::vector<MaterialsLoaded> bundleRequests;
    std::vector<std::shared_ptr<engine::Material>> baseMaterials;

    std::shared_ptr<IDovinaMetadata> ParseMetadata(const std::string& text) override {
        log.parsed.push_back(text);
        // An empty object stands for text that does not map. The text is logged before this, so a
        // refused definition still counts as parsed.
        return text == "{}" ? nullptr : std::make_shared<FakeMetadata>(log);
    }
    IDovinaCharacterLoader* AddCharacterLoader(Object& hostObject, std::shared_ptr<IDovinaMetadata> metadata) override {
        FakeLoader* loader = hostObject.AddComponent<FakeLoader>();
        loader->log = &log;
        loader->metadata = std::static_pointer_cast<FakeMetadata>(metadata);
        loader->framesOfLoading = framesOfLoading;
        loader->body = &body;
        loader->loadError = loaderError;
        loader->missing = missing;
        return loader;
    }
};

// The fake kit records the definition but never reads it; the 0.9 takes effect only because the
// mesh in FakePlatform is built to the same proportion.
const engine::Json kTemplate = {{"type", "Dovina"}, {"name", "Ada"}, {"definition", {{"body", {{"height", 0.9}}}, {"hair", "bob"}}}};

class DovinaActorTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform = std::make_shared<FakePlatform>();
        DovinaPlatform::Install(platform);
        DovinaCCInstance::SetActorFactory(&DovinaActor::Create);
    }
    // The fixture's own pointer keeps the fake kit alive after it is uninstalled. That matters for
    // DestroyAll, because the scene's objects still point to the kit's log and body mesh.
    void TearDown() override {
        DovinaCCInstance::SetActorFactory({});
        DovinaPlatform::Install(nullptr);
        scene.DestroyAll();
    }
    void Frames(int n = 1) {
        // The fixed step lets the tests turn time into frames: 30 frames are one second.
        for (int i = 0; i < n; ++i) loop.RunFrame(1.0f / 30.0f);
    }

    struct Outcome {
        std::unique_ptr<DovinaCCInstance> instance;
        std::optional<std::string> error;
        int frames = 0;
    };
    // Steps the instantiation once per frame, as the catalogue does, until it calls back.
    Outcome Instantiate(double timeout, int maxFrames, const engine::Json& characterTemplate = kTemplate) {
        Outcome out;
        engine::Routine routine = DovinaCCInstance::Instantiate(
            characterTemplate, nullptr, [&](std::unique_ptr<DovinaCCInstance> i) { out.instance = std::move(i); },
            [&](const std::string& e) { out.error = e; }, timeout);
        // The routine is advanced before a frame is run, so a load that fails in its first step
        // returns with frames at 0. The limit on frames ends the loop for a routine that would
        // never finish; neither an instance nor an error is then set.
        while (routine.Advance() && out.frames < maxFrames) {
            Frames();
            ++out.frames;
        }
        return out;
    }

    // The loop is built from the scene, so the scene has to be declared first; it is then also
    // destroyed after the loop.
    engine::Scene scene;
    engine::Loop loop{scene};
    std::shared_ptr<FakePlatform> platform;
};

// No frame is run before the checks, so they see what the constructor alone does: the host and its
// events exist and the definition has been parsed, but the loader has not started. The height and
// foot values are therefore still the defaults.
TEST_F(DovinaActorTest, TheActorMakesItsHostAndHandsTheDefinitionToTheKit) {
    DovinaActor actor(kTemplate, *platform, scene);
    Object* host = actor.HostObject();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Name(), "DovinaCharacterHost");
    EXPECT_TRUE(actor.loadEvents);
    EXPECT_EQ(actor.loadEvents->GetObject().Name(), "DovinaCharacterHost");
    ASSERT_EQ(platform->log.parsed.size(), 1u);
    EXPECT_EQ(platform->log.parsed[0], kTemplate["definition"].dump()) << "compact JSON text";
    EXPECT_FALSE(actor.IsInitialized());
    EXPECT_FLOAT_EQ(actor.HeightScalar(), 1.0f);
    EXPECT_FLOAT_EQ(actor.FootHeight(), 0.0f);
    EXPECT_EQ(actor.GetDovinaContextGO(), nullptr) << "no avatar before the kit starts";
    actor.Destroy();
    Frames();
    EXPECT_EQ(scene.Find("DovinaCharacterHost", true), nullptr);
    actor.Destroy();  // again: nothing left to destroy
}

TEST_F(DovinaActorTest, ABuiltAvatarBecomesAFilmActor) {
    Outcome out = Instantiate(5.0, 100);
    ASSERT_FALSE(out.error) << *out.error;
    ASSERT_TRUE(out.instance);
    // The fake needs 3 frames of loading; the rest of the allowance is for the rig preparation and
    // the steps around it.
    EXPECT_LE(out.frames, 10);
    DovinaCCInstance& instance = *out.instance;
    Object* host = instance.characterInstance.Get();
    Object* avatar = instance.Instance.Get();
    ASSERT_TRUE(host && avatar);
    EXPECT_EQ(host->Name(), "DovinaCharacterHost");
    EXPECT_EQ(avatar->Name(), "Dovina Context");
    EXPECT_TRUE(platform->log.particlesOff);
    // Exactly one each: settings applied twice, or a second full update, would raise these counts.
    EXPECT_EQ(platform->log.clears, 1);
    EXPECT_EQ(platform->log.allDirty, 1);
    EXPECT_EQ(platform->log.forceUpdates, 1);
    EXPECT_TRUE(platform->log.manualExpressions);
    EXPECT_EQ(platform->log.ensures, 1);
    EXPECT_EQ(platform->log.snapshotDepth, 0);
    // The rebuilt avatar: no eye bones, the skeleton in the rig's pose.
    auto* animator = avatar->GetComponent<engine::Animator>();
    ASSERT_TRUE(animator && animator->GetAvatar());
    EXPECT_EQ(animator->GetAvatar()->Name(), "Masked dynamic avatar");
    std::vector<std::string> human;
    for (const engine::HumanBone& b : animator->GetAvatar()->Description().human) human.push_back(b.humanName);
    // LeftEye and RightEye are gone from the human mapping, and the order of the others is
    // unchanged.
    EXPECT_EQ(human, (std::vector<std::string>{"Hips", "Head"}));
    ASSERT_TRUE(animator->SourceAvatar()) << "the film's clips are played through the built-in characters' rig";
    EXPECT_EQ(animator->SourceAvatar()->Name(), "QuorvaneHumanoid");
    // The eyes are still in the skeleton, since masking removes only their human mapping.
    // BaseModel is skipped because it is no human bone: no pose is copied to it and it keeps its
    // described position of 0.
    for (const engine::SkeletonBone& b : animator->GetAvatar()->Description().skeleton) {
        // The rig's bones as the animator found them before the rebuild, eyes included.
        if (b.name != "BaseModel") {
            EXPECT_FLOAT_EQ(b.position.y, 0.5f) << b.name;
        }
    }
    EXPECT_TRUE(avatar->GetComponent<FacialAnimation>());
    EXPECT_TRUE(avatar->GetComponent<LookAtAnimation>());
    EXPECT_TRUE(avatar->GetComponent<DovinaContactShadow>());
    // Counted rather than just found, so that a second manager on the same avatar fails the test.
    EXPECT_EQ(avatar->GetComponents<InteractionsRigManager>().size(), 1u);
    EXPECT_FLOAT_EQ(host->GetTransform().LocalScale().x, 1.68f);
    EXPECT_FLOAT_EQ(host->GetTransform().LocalScale().y, 1.68f);
    // Measured after scaling: 1.8 * 0.9 * 1.68 high, the lowest point 0.05 * 1.68 up.
    EXPECT_NEAR(instance.GetHeightValue(), 0.9f * 1.68f, 1e-3f);
    EXPECT_NEAR(instance.GetFeetHeight(), 0.05f * 1.68f, 1e-3f);
    // The rig preparation cleared the worn item's children, not the avatar's own.
    EXPECT_EQ(scene.Find("Lens", true), nullptr);
    EXPECT_NE(scene.Find("Body", true), nullptr);

    instance.SetActive(false);
    EXPECT_FALSE(instance.IsActive());
    instance.SetActive(true);
    EXPECT_TRUE(instance.IsActive());
    instance.Destroy();
    Frames();
    EXPECT_EQ(scene.Find("DovinaCharacterHost", true), nullptr);
    EXPECT_EQ(scene.Find("Dovina Context", true), nullptr);
}

TEST_F(DovinaActorTest, AnAvatarThatNeverFinishesIsGivenUpAfterTheTimeOut) {
    // A negative count never runs out, so only the time-out can end this load. The limit of 300
    // frames is far beyond the 30 that one second takes.
    platform->framesOfLoading = -1;
    Outcome out = Instantiate(1.0, 300);
    EXPECT_FALSE(out.instance);
    ASSERT_TRUE(out.error);
    EXPECT_NE(out.error->find("Ada"), std::string::npos) << *out.error;
    EXPECT_NE(out.error->find("not ready"), std::string::npos) << *out.error;
    // One second at 1/30 s a frame is 30 frames; the margin allows for rounding and for the frame
    // in which the time-out is noticed.
    EXPECT_GE(out.frames, 29);
    EXPECT_LE(out.frames, 32) << "about one second of frames";
    Frames();
    EXPECT_EQ(scene.Find("DovinaCharacterHost", true), nullptr) << "the half-made avatar is destroyed";
}

TEST_F(DovinaActorTest, WithoutThePlatformTheLoadFailsAndSaysWhy) {
    // Takes away the kit that SetUp installed, while the actor factory stays set for the first
    // checks.
    DovinaPlatform::Install(nullptr);
    std::string error;
    EXPECT_EQ(DovinaActor::Create(kTemplate, error), nullptr);
    EXPECT_NE(error.find("avatar platform is not installed"), std::string::npos) << error;
    EXPECT_NE(error.find("Ada"), std::string::npos) << error;

    // The case with the factory has to come first, because the other one clears it for the rest of
    // the test. Both must give the same reason, whether the actor's Create refuses or no factory
    // is there to ask.
    for (bool withFactory : {true, false}) {
        if (!withFactory) DovinaCCInstance::SetActorFactory({});
        Outcome out = Instantiate(5.0, 10);
        EXPECT_FALSE(out.instance) << withFactory;
        ASSERT_TRUE(out.error) << withFactory;
        EXPECT_NE(out.error->find("avatar platform is not installed"), std::string::npos) << *out.error;
        EXPECT_EQ(out.frames, 0) << "at once";
    }
    EXPECT_EQ(scene.Find("DovinaCharacterHost", true), nullptr);
}

TEST_F(DovinaActorTest, ADefinitionThatIsNoObjectGivesTheKitNoMetadata) {
    // Three shapes: no definition, one that is plain text, and an empty object, which the fake kit
    // turns down if it gets it as "{}". The check allows for one parse or none; beyond that, the
    // actor must be made and destroyed without metadata.
    for (const engine::Json& t : {engine::Json{{"type", "Dovina"}, {"name", "Bo"}}, engine::Json{{"type", "Dovina"}, {"definition", "text"}},
                                  engine::Json{{"definition", engine::Json::object()}}}) {
        platform->log.parsed.clear();
        DovinaActor actor(t, *platform, scene);
        EXPECT_LE(platform->log.parsed.size(), 1u) << t.dump();
        actor.Destroy();
    }
}

// A description naming its parts, as the platform sends it; an empty value names nothing.
const engine::Json kDescribed = {{"type", "Dovina"},
                                 {"name", "Ruby"},
                                 {"definition",
                                  {{"IsMale", false},
                                   {"Properties", engine::Json::array({{{"name", "ClothesTop"}, {"value", "TOP_RED#assets/TOP_RED.prefab"}},
                                                                       {{"name", "Lips"}, {"value", "TEX_LIPS#"}},
                                                                       {{"name", "Hair"}, {"value", ""}},
                                                                       {{"name", "Eyebrow"}, {"value", "#"}}})}}}};

TEST_F(DovinaActorTest, PartsThePlatformDidNotDeliverFailTheLoadNamingThem) {
    struct Case {
        std::set<std::string> missing;
        std::string named;  // empty: the actor is made
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"ClothesTop"}, "did not deliver ClothesTop"},
        {{"ClothesTop", "Lips"}, "did not deliver ClothesTop, Lips"},
        // Parts the description leaves empty are not asked of the platform.
        {{"Hair", "Eyebrow"}, ""},
    };
    // The cases share one scene and one platform, so each ends by checking that its host is gone,
    // whether the load succeeded or failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named.empty() ? "made" : c.named);
        platform->missing = c.missing;
        std::vector<std::string> told;
        // The listener writes to a local of this pass, so it is removed right after the load,
        // before that local goes out of scope.
        ContentLoadWarnings::SetListener([&](const std::string& message) { told.push_back(message); });
        Outcome out = Instantiate(5.0, 100, kDescribed);
        ContentLoadWarnings::SetListener({});
        if (c.named.empty()) {
            ASSERT_TRUE(out.instance) << out.error.value_or("");
            EXPECT_TRUE(told.empty());
            out.instance->Destroy();
        } else {
            EXPECT_FALSE(out.instance);
            ASSERT_TRUE(out.error);
            EXPECT_NE(out.error->find("Avatar character \"Ruby\" could not be loaded"), std::string::npos) << *out.error;
            EXPECT_NE(out.error->find(c.named), std::string::npos) << *out.error;
            // An empty part must not be named even when others are missing.
            EXPECT_EQ(out.error->find("Hair"), std::string::npos) << *out.error;
            ASSERT_EQ(told.size(), 1u) << "the page is told";
            EXPECT_EQ(told[0], *out.error);
            // The time-out of 5 s would take about 150 frames, so fewer than 30 shows that the
            // missing parts ended the load.
            EXPECT_LT(out.frames, 30) << "as soon as the kit is done, not at the time-out";
        }
        Frames();
        EXPECT_EQ(scene.Find("DovinaCharacterHost", true), nullptr);
    }
}

// The avatar is still made here but stays loading, so the loader's error is the only quick way
// out. The time-out of 120 s would need about 3600 frames, more than the 200 allowed, so waiting
// for it would leave no error at all.
TEST_F(DovinaActorTest, ALoaderThatGivesUpFailsTheLoadAtOnceWithItsReason) {
    platform->loaderError = "the avatar description did not come in time";
    platform->framesOfLoading = -1;  // the avatar would never finish
    Outcome out = Instantiate(120.0, 200);
    EXPECT_FALSE(out.instance);
    ASSERT_TRUE(out.error);
    EXPECT_NE(out.error->find("Avatar character \"Ada\" could not be loaded: the avatar description did not come in time"),
              std::string::npos)
        << *out.error;
    EXPECT_LT(out.frames, 10);
    Frames();
    EXPECT_EQ(scene.Find("DovinaCharacterHost", true), nullptr);
}

} // namespace
} // namespace qv
