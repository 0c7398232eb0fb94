// The demo platform's characters through the real loopback peer: each one's description becomes a
// live avatar wearing its top, a skinned garment of the bundle that takes the body's rig, shows its
// colour over the torso and follows the body's pose; as a film actor its lip sync opens its mouth
// through the body's face shapes, which the picture of its face shows.
#include "AvatarKitFixture.h"
#include "avatar/loaders/DovinaCharacterHashLoader.h"
#include "animation/RotationChannel.h"
#include "animation/actors/FacialAnimation.h"
#include "animation/actors/FacialAnimationClip.h"
#include "avatar/context/DovinaContext.h"
#include "avatar/loaders/DovinaPlatformKit.h"
#include "characters/dovina/DovinaActor.h"
#include "characters/dovina/DovinaPlatform.h"
#include "manuscript/RenderTime.h"
#include "avatar/files/DovinaPreloadAsset.h"
#include "avatar/wearables/DovinaWearable.h"
#include "avatar/wearables/DovinaWornPart.h"
#include "avatar/tests/AvatarPicture.h"
#include "avatarclient/web/DovinaService.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Light.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "tools/builtin_content/HumanoidActor.h"
#include "tools/dovina_body/SyntheticDovinaTop.h"
#include "tools/dovina_peer/DovinaDemoPlatform.h"
#include "tools/dovina_peer/DovinaPlatformPeer.h"

#include <algorithm>
#include <limits>

namespace qv {
namespace {

using F = DovinaPropertyFlag;
using Kind = IDovinaDeformable::Kind;
using test::AvatarPicture;

// A loopback peer serves the demo characters and the service's hosts point at it, so avatars here
// load over real requests. Each test calls ReadyInitializer, then loads a character by hash or
// builds an actor, and steps until the asynchronous work reports that it is done. The preload
// factory, the hosts and the installed platform are static state that outlives the fixture, so
// what a test or SetUp changes there has to be undone in TearDown.
class DovinaDemoAvatarTest : public AvatarKitFixture {
protected:
    // The demo content is registered before the peer starts, so no request can arrive ahead of it,
    // and the address is read only once the peer runs. A failed start leaves SetUp at the
    // assertion, with the hosts not yet redirected.
    void SetUp() override {
        AvatarKitFixture::SetUp();
        WriteInternalArchive();
        // As the program does: the templates' extra values are read by avatar assembly.
        DovinaAssetRequest::SetPreloadFactory([](engine::Object& object) {
            auto preload = std::make_shared<DovinaPreloadAsset>(object);
            preload->Initialize();
            return std::shared_ptr<IDovinaPreloadAsset>(std::move(preload));
        });
        DovinaDemoPlatform::Serve(peer_);
        ASSERT_TRUE(peer_.Start());
        // All five hosts get the one loopback address; a host left out would keep its own setting
        // and its requests would miss the peer.
        for (auto set : {&DovinaService::SetAPIHost, &DovinaService::SetCDNHost, &DovinaService::SetAssetHost, &DovinaService::SetWebHost,
                         &DovinaService::SetContentsHost}) {
            set(peer_.Address());
        }
    }
    // The platform is cleared for every test, including those that installed none. Hosts are reset
    // after the peer stops, and the preload factory goes last, once the base fixture has been torn
    // down.
    void TearDown() override {
        DovinaPlatform::Install(nullptr);
        peer_.Stop();
        DovinaService::ResetSettings();
        AvatarKitFixture::TearDown();
        DovinaAssetRequest::SetPreloadFactory(nullptr);
    }
    // Loading has two stages, each waited for by stepping: first the loader has to initialise or
    // report an error, then the context has to finish its content, which includes the garments.
    // The checks are EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value; the result may therefore be null and callers must assert on it.
    DovinaContext* Load(const std::string& hash) {
        engine::Object* host = scene_.CreateObject("host " + hash);
        auto* loader = host->AddComponent<DovinaCharacterHashLoader>();
        loader->HashKey = hash;
        // The error ends the wait too, so a failed load shows its message below instead of running
        // until the wait gives up.
        EXPECT_TRUE(StepUntil([&] { return loader->IsInitialized() || loader->LoadError(); }));
        EXPECT_FALSE(loader->LoadError()) << loader->LoadError().value_or("");
        DovinaContext* context = loader->Context();
        if (context) {
            EXPECT_TRUE(StepUntil([&] { return !context->IsContentLoading(); }));
        }
        return context;
    }
    // The top's deforming part: the child part of the worn item that carries the renderer.
    static DovinaWearable* TopOf(DovinaContext& context) {
        // The cast also yields null when nothing is worn in the slot, so an empty slot and a worn
        // item of another type both end as a null result.
        auto* main = dynamic_cast<DovinaWornPart*>(context.GetWearable(Kind::Cloth, F::ClothesTop));
        if (!main) return nullptr;
        // The first child that has a wearable wins; children whose handle is empty or which carry
        // no wearable are passed over.
        for (auto& child : main->Children) {
            if (auto* part = child.Get(); part && part->Wearable()) return part->Wearable();
        }
        return nullptr;
    }

    DovinaPlatformPeer peer_;
};

TEST_F(DovinaDemoAvatarTest, EachCharactersTopIsASkinnedGarmentRiggedFromTheBodyThatFollowsItsPose) {
    ReadyInitializer();
    for (const auto& character : DovinaDemoPlatform::Characters()) {
        SCOPED_TRACE(character.name);
        DovinaContext* context = Load(character.hash);
        ASSERT_NE(context, nullptr);
        DovinaWearable* top = TopOf(*context);
        ASSERT_NE(top, nullptr) << "the worn top has a skinned renderer";
        ASSERT_TRUE(top->Initialized());
        EXPECT_FALSE(top->IsBoneIncluded()) << "the garment brings no rig of its own";
        engine::SkinnedMeshRenderer* renderer = top->WearableRenderer();
        ASSERT_NE(renderer, nullptr);
        // The garment is generated again here as the reference: its vertex count and its
        // bodyVertices table, which gives the body vertex behind each garment vertex, are what the
        // loaded mesh is held against.
        const auto garment = SyntheticDovinaTop::Make();
        ASSERT_EQ(renderer->SharedMesh()->VertexCount(), static_cast<int>(garment.vertices.size()));
        EXPECT_EQ(renderer->Bones(), context->Renderer()->Bones()) << "rigged with the body's bones";
        const auto& bodyWeights = context->Renderer()->SharedMesh()->BoneWeights();
        const auto& topWeights = renderer->SharedMesh()->BoneWeights();
        ASSERT_EQ(topWeights.size(), garment.vertices.size());
        // Weights must be exactly equal, not merely close: with the same bones and the same
        // weights, a garment vertex and its body vertex get the same skinning transform, which the
        // posed check below depends on.
        for (std::size_t i = 0; i < topWeights.size(); ++i) {
            ASSERT_EQ(topWeights[i], bodyWeights[static_cast<std::size_t>(garment.bodyVertices[i])]) << "vertex " << i;
        }
        ASSERT_NE(renderer->SharedMaterial(), nullptr);
        const engine::Color colour = renderer->SharedMaterial()->GetColor("_Color");
        // The colour is six hex digits, red first and blue last. Red digits "C0", for instance,
        // are 192, and 192 / 255 is about 0.753; the tolerance of 0.01 allows for about two and a
        // half steps of 255.
        EXPECT_NEAR(colour.r, std::stoi(character.topColor.substr(0, 2), nullptr, 16) / 255.0f, 0.01f);
        EXPECT_NEAR(colour.b, std::stoi(character.topColor.substr(4, 2), nullptr, 16) / 255.0f, 0.01f);

        // Posed, each garment vertex stays where its body vertex went, pushed out as it was.
        engine::Animator* animator = context->Animator();
        ASSERT_NE(animator, nullptr);
        engine::Transform* spine = animator->GetBoneTransform(engine::HumanBodyBones::Spine);
        ASSERT_NE(spine, nullptr);
        // The rest rotation is kept so that the turn can be applied relative to it and undone at
        // the end of the pass.
        const engine::Quaternion rest = spine->LocalRotation();
        engine::Mesh before, after, bodyAfter;
        // Baking takes a snapshot of the skinned vertices, so this one has to be made before the
        // spine turns.
        renderer->BakeMesh(before);
        spine->SetLocalRotation(rest * engine::Quaternion::Euler({25, 30, 0}));
        renderer->BakeMesh(after);
        context->Renderer()->BakeMesh(bodyAfter);
        double moved = 0, apart = 0;
        for (std::size_t i = 0; i < garment.vertices.size(); ++i) {
            // Both figures are maxima, which makes the two checks differ in strength: one vertex
            // moving more than 0.05 is enough for the first, while the second needs all vertices
            // to lie within 0.05 of their body vertices.
            moved = std::max(moved, static_cast<double>((after.Vertices()[i] - before.Vertices()[i]).Magnitude()));
            const engine::Vector3 body = bodyAfter.Vertices()[static_cast<std::size_t>(garment.bodyVertices[i])];
            apart = std::max(apart, static_cast<double>((after.Vertices()[i] - body).Magnitude()));
        }
        EXPECT_GT(moved, 0.05) << "the spine's turn moved the top";
        EXPECT_LT(apart, 0.05) << "and the top stayed on the body";
        spine->SetLocalRotation(rest);
        context->GetObject().SetActive(false);
    }
}

TEST_F(DovinaDemoAvatarTest, TheTopsColourIsDrawnOverTheTorsoAndMovesWithThePose) {
    engine::Graphics::Initialize();
    // Pixels are compared below, so without an OpenGL backend the test is skipped rather than
    // failed, before any character is loaded.
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    ReadyInitializer();
    engine::Camera* camera = AvatarPicture::FrontCamera(scene_);
    const int w = 160, h = 220;
    struct Want {
        const char* hash;
        // A plain function pointer is enough because the predicates capture nothing.
        bool (*isTop)(const engine::Color&);
    };
    const Want wants[] = {
        // The scene has no lights: the colours are dim, their hue plain (the skin is a warm grey).
        {"demo-ruby", [](const engine::Color& c) { return c.r > 0.08f && c.r > 3.0f * c.g && c.r > 3.0f * c.b; }},
        {"demo-bo", [](const engine::Color& c) { return c.b > 0.08f && c.b > 3.0f * c.r && c.b > 2.0f * c.g; }},
    };
    for (const Want& want : wants) {
        SCOPED_TRACE(want.hash);
        DovinaContext* context = Load(want.hash);
        ASSERT_NE(context, nullptr);
        ASSERT_NE(TopOf(*context), nullptr);
        stepper_.Step();
        const auto picture = AvatarPicture::Draw(*camera, w, h);
        AvatarPicture::Keep(picture->EncodeToPNG(), std::string("outfit-") + want.hash + ".png");
        // The torso's rows: from the waist to the chest of a body 1.6 high, seen from the front camera.
        int torso = 0, elsewhere = 0, top = h, bottom = -1;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (!want.isTop(picture->GetPixel(x, y))) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                // With a width of 160 the middle third is columns 54 to 105; matching pixels
                // outside it count as elsewhere, whatever their row.
                const bool inTorso = x > w / 3 && x < 2 * w / 3;
                (inTorso ? torso : elsewhere)++;
            }
        }
        // Of the 35,200 pixels, more than 880 must show the colour in the middle third. The next
        // check is relative, so it holds for a large or a small top alike.
        EXPECT_GT(torso, w * h / 40) << "the top's colour covers the torso";
        EXPECT_LT(elsewhere, torso / 4) << "and stays there";
        RecordProperty(std::string("top-rows-") + want.hash, std::to_string(top) + "-" + std::to_string(bottom));

        engine::Transform* spine = context->Animator()->GetBoneTransform(engine::HumanBodyBones::Spine);
        ASSERT_NE(spine, nullptr);
        const engine::Quaternion rest = spine->LocalRotation();
        spine->SetLocalRotation(rest * engine::Quaternion::Euler({0, 0, 30}));
        const auto posed = AvatarPicture::Draw(*camera, w, h);
        AvatarPicture::Keep(posed->EncodeToPNG(), std::string("outfit-posed-") + want.hash + ".png");
        int changed = 0;
        for (int y = 0; y < h; ++y) {
            // A pixel counts when it changes either way, so both the places the top left and those
            // it newly covers add to the sum. More than 176 are needed.
            for (int x = 0; x < w; ++x) changed += want.isTop(picture->GetPixel(x, y)) != want.isTop(posed->GetPixel(x, y)) ? 1 : 0;
        }
        EXPECT_GT(changed, w * h / 200) << "the top moved with the bent spine";
        // A top that vanished when posed would also change many pixels, so more than 586 must
        // still show its colour.
        EXPECT_GT(AvatarPicture::Count(*posed, want.isTop), w * h / 60) << "and is still drawn";
        spine->SetLocalRotation(rest);
        // Loaded avatars stay in the scene, so this one is switched off to keep it out of the next
        // character's pictures.
        context->GetObject().SetActive(false);
    }
}

// Scaled to the actors' size, the body stands as tall as a built-in actor of standard height.
TEST_F(DovinaDemoAvatarTest, AsAFilmActorSheStandsAsTallAsTheBuiltInActors) {
    ReadyInitializer();
    // The platform has to be installed before the actor is created from a template of type Dovina;
    // TearDown removes it again.
    DovinaPlatform::Install(std::make_shared<DovinaPlatformKit>());
    const auto& ruby = DovinaDemoPlatform::Characters().front();
    // The character's description is embedded in the template as parsed JSON, so this path does
    // not start from a hash as Load does.
    const engine::Json characterTemplate = {{"type", "Dovina"}, {"name", ruby.name}, {"definition", engine::Json::parse(DovinaDemoPlatform::Description(ruby))}};
    stepper_.Step();
    std::string error;
    auto actor = DovinaActor::Create(characterTemplate, error);
    ASSERT_NE(actor, nullptr) << error;
    // Create returns an actor that is still loading; its settings are applied and its height is
    // read only after initialisation.
    ASSERT_TRUE(StepUntil([&] { return actor->IsInitialized(); }));
    actor->ApplyQuorvaneSettings();

    tools::ActorLook look;
    const tools::HumanoidParts builtin = tools::HumanoidActorParts(look);
    // The range starts inverted so that the first vertex sets both ends. It needs lowest(),
    // because min() for a float is the smallest positive value and would hide a mesh lying wholly
    // below zero.
    float top = std::numeric_limits<float>::lowest(), bottom = std::numeric_limits<float>::max();
    // Body and head are measured together, as the height runs from the lowest vertex of either
    // mesh to the highest.
    for (const engine::Mesh* mesh : {&builtin.body, &builtin.head}) {
        for (const engine::Vector3& v : mesh->Vertices()) {
            top = std::max(top, v.y);
            bottom = std::min(bottom, v.y);
        }
    }
    const float builtinHeight = top - bottom;
    // This guards the comparison that follows: empty meshes would leave the inverted range, a
    // hugely negative height, and stop here.
    ASSERT_GT(builtinHeight, 1.5f);
    const float height = actor->HeightScalar() * DovinaActor::DEFAULT_CHARACTER_HEIGHT;
    RecordProperty("height", std::to_string(height));
    RecordProperty("builtin-height", std::to_string(builtinHeight));
    // The tolerance is relative: 4 percent of a height of 1.7, for example, is 0.068.
    EXPECT_NEAR(height, builtinHeight, 0.04f * builtinHeight) << "her height among the actors";
    EXPECT_NEAR(actor->HeightScalar(), 1.0f, 0.05f);
    EXPECT_LT(actor->FootHeight(), 0.05f) << "she stands on the floor";
}

TEST_F(DovinaDemoAvatarTest, AnActorsLipSyncOpensTheMouthInThePictureOfItsFace) {
    engine::Graphics::Initialize();
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    ReadyInitializer();
    DovinaPlatform::Install(std::make_shared<DovinaPlatformKit>());
    const auto& ruby = DovinaDemoPlatform::Characters().front();
    const engine::Json characterTemplate = {{"type", "Dovina"}, {"name", ruby.name}, {"definition", engine::Json::parse(DovinaDemoPlatform::Description(ruby))}};
    stepper_.Step();
    std::string error;
    auto actor = DovinaActor::Create(characterTemplate, error);
    ASSERT_NE(actor, nullptr) << error;
    ASSERT_TRUE(StepUntil([&] { return actor->IsInitialized(); }));
    actor->ApplyQuorvaneSettings();
    engine::Object* avatar = actor->AvatarObject();
    ASSERT_NE(avatar, nullptr);
    auto* context = avatar->GetComponent<DovinaContext>();
    ASSERT_TRUE(StepUntil([&] { return !context->IsContentLoading(); }));
    ASSERT_NE(TopOf(*context), nullptr) << "the actor wears its top";
    auto* face = avatar->GetComponent<FacialAnimation>();
    ASSERT_NE(face, nullptr);
    // Because both are the same renderer, the blend shape weights read from the context further
    // down are those the face animation drives.
    EXPECT_EQ(face->TargetMesh(), context->Renderer()) << "the face is the body's mesh";
    bool jaw = false;
    for (const auto& [name, handle] : face->AnimationTransforms()) jaw = jaw || name == "jawOpen";
    ASSERT_TRUE(jaw) << "the body's jaw shape is bound";

    // A camera in front of the head bone, which is where the body's head is.
    engine::Transform* head = context->Animator()->GetBoneTransform(engine::HumanBodyBones::Head);
    ASSERT_NE(head, nullptr);
    const engine::Vector3 at = head->Position();
    engine::Object* cam = scene_.CreateObject("Face camera");
    // The camera stands 0.9 in front of the head and a little above the bone, and the half turn
    // about y makes it look back at the face. A 30 degree view covers about 0.48 units at that
    // distance (2 × 0.9 × tan 15°), so the head fills much of the picture.
    cam->GetTransform().SetPosition(at + engine::Vector3{0, 0.1f, 0.9f});
    cam->GetTransform().SetEulerAngles({0, 180, 0});
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->SetFieldOfView(30);
    camera->SetBackgroundColor({0, 0, 0, 1});
    // A key light from the front and above, as a film's stage has, so the face shows its shape.
    engine::Object* sun = scene_.CreateObject("Key light");
    // The light slopes 30 degrees downwards and its heading is 20 degrees off the camera's 180, so
    // it strikes the face slightly from one side.
    sun->GetTransform().SetEulerAngles({30, 160, 0});
    auto* light = sun->AddComponent<engine::Light>();
    light->SetType(engine::LightType::Directional);
    light->SetIntensity(1.2f);
    const int side = 160;
    stepper_.Step();
    const auto closed = AvatarPicture::Draw(*camera, side, side);
    AvatarPicture::Keep(closed->EncodeToPNG(), "face-closed.png");
    // The background is black, so a pixel with some brightness belongs to the figure.
    const auto figure = [](const engine::Color& c) { return c.r + c.g + c.b > 0.05f; };
    ASSERT_GT(AvatarPicture::Count(*closed, figure), side * side / 20) << "the head is in the picture";
    // This is the control for the later comparisons: if two drawings of an unchanged face
    // differed, changed pixels could not be put down to the jaw.
    EXPECT_EQ(AvatarPicture::Differing(*closed, *AvatarPicture::Draw(*camera, side, side), 0.02f), 0) << "a still face draws the same";

    // The lip sync's jaw channel (the jaw turned open by 10 degrees) on the actor's face, a few
    // frames in: lip sync starts from the rest pose.
    auto clip = std::make_shared<FacialAnimationClip>("speech", face->BaseChannels(), FacialAnimation::FRAMERATE, QCDCharacterType::Dovina);
    // All eight keys hold the same rotation, so the jaw is equally open wherever playback stands
    // between them.
    auto keys = std::make_shared<RotationChannel::KeyList>(RotationChannel::KeyList(8, engine::Vector3{0, 0, -10}));
    clip->AddAnimationChannel(std::make_shared<RotationChannel>("Mid_Head_Jnt_03", keys, false, false, false, true, FacialAnimation::FRAMERATE));
    // The clock is set before playback starts so that the clip begins from a known time.
    RenderTime::SetCurrentTimeMS(0);
    face->PlayFacialAnimation(clip, false, 0, 100);
    // The mesh names the shape with a "dovina." prefix, while the face's own table, searched
    // above, uses the bare "jawOpen".
    const int jawIndex = context->Renderer()->SharedMesh()->GetBlendShapeIndex("dovina.jawOpen");
    ASSERT_GE(jawIndex, 0);
    // No frame is stepped between starting the clip and this check, so starting playback must
    // itself apply the first pose.
    EXPECT_GT(context->Renderer()->GetBlendShapeWeight(jawIndex), 50.0f) << "the jaw opens at once";
    stepper_.Step();
    EXPECT_GT(context->Renderer()->GetBlendShapeWeight(jawIndex), 50.0f) << "the face held the open jaw through a frame";
    const auto open = AvatarPicture::Draw(*camera, side, side);
    AvatarPicture::Keep(open->EncodeToPNG(), "face-open.png");
    // The jaw shape moves the front of the lower head down: the chin's pixels change, the brow's
    // hardly (its normals turn the light a little).
    int lower = 0, upper = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const engine::Color p = closed->GetPixel(x, y), q = open->GetPixel(x, y);
            // A pixel counts as changed when its most altered channel differs by more than 0.02,
            // about five steps of 255. Row 0 is the bottom of the picture, so the smaller y values
            // are the lower half.
            if (std::fmax(std::fabs(p.r - q.r), std::fmax(std::fabs(p.g - q.g), std::fabs(p.b - q.b))) <= 0.02f) continue;
            (y < side / 2 ? lower : upper)++;
        }
    }
    // The mouth is a head's (a few of her head's width), not the whole front of the lower head.
    EXPECT_GT(lower, side * side / 80) << "the mouth opened in the picture";
    EXPECT_GT(lower, 3 * upper) << "the change is at the mouth";
    RecordProperty("changed-lower", lower);
    RecordProperty("changed-upper", upper);

    // Stopping is followed by a clip holding only the base channels, so it is the silent clip that
    // brings the face back to rest. The last picture is then compared with the first closed one.
    face->StopFacialAnimation();
    face->PlayFacialAnimation(std::make_shared<FacialAnimationClip>("silence", face->BaseChannels(), FacialAnimation::FRAMERATE, QCDCharacterType::Dovina),
                              false, 0, 0);
    stepper_.Step();
    EXPECT_LT(AvatarPicture::Differing(*closed, *AvatarPicture::Draw(*camera, side, side), 0.02f), 5) << "silent again, the mouth closes";
}

} // namespace
} // namespace qv
