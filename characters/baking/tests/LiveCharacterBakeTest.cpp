// The creator's live character object of the shipped items, baked through its bakeable component:
// the atlas matches the committed reference within a small tolerance, and the baked file read back
// as a film reads it draws the picture the live character drew.
#include "characters/baked/BakedCharacterObject.h"
#include "characters/items/CatalogueSkeletonSource.h"
#include "characters/baking/BakeCharacter.h"
#include "characters/mesh/MeshBakingUtilities.h"
#include "characters/baking/BakeShader.h"
#include "characters/baking/CharacterObjectBakeable.h"
#include "characters/shadow/QuorvaneContactShadow.h"
#include "characters/object/tests/ShippedCharacterFixture.h"
#include "engine/Animator.h"
#include "engine/AnimatorController.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/LayerMask.h"
#include "engine/Light.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "characters/data/CharacterSaveLoadHelp.h"
#include "engine/JsonParse.h"
#include "host/files/NormalFileHandle.h"
#include "tools/builtin_content/BuiltinContent.h"
#include "tools/builtin_content/AnimationContent.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace qv {
namespace {

// The skeleton source the program installs, over this test's catalogue, while the test runs.
struct CatalogueSkeletons {
    // The source keeps to the catalogue passed in. An instance has to be declared before the baked
    // character that needs it: locals are destroyed in reverse order, so the character then goes
    // while the source is still installed.
    explicit CatalogueSkeletons(CharacterItemManager& catalogue) {
        BakedCharacterObject::SetSkeletonSource(std::make_shared<CatalogueSkeletonSource>(catalogue));
    }
    // Installs null rather than the source that was there before, so two of these must not
    // overlap: when the inner one ends, the outer one's source is gone too.
    ~CatalogueSkeletons() { BakedCharacterObject::SetSkeletonSource(nullptr); }
};

namespace fs = std::filesystem;

// Shared steps of the bake tests. Bake runs a live character through to its file and Picture
// photographs whatever stands in the scene. Since a bake uses up the live character, a test takes
// its picture of that character first.
class LiveCharacterBake : public test::ShippedCharacterFixture {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once, so nothing below it runs, yet googletest still
        // calls TearDown. That is why lit_ is set only after the ambient light has been saved.
        if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
        BakeShader::Register();
        ShippedCharacterFixture::SetUp();
        ambient_ = engine::RenderSettings::AmbientLight();
        lit_ = true;
        // Ambient light only: the film's lit shader then shows the atlas as it is.
        engine::RenderSettings::SetAmbientLight({1, 1, 1, 1});
    }
    void TearDown() override {
        // Without the lit_ check a skipped test would overwrite the global ambient light with the
        // unset ambient_. The light is global state, so it has to be put back for tests that run
        // later in the same process.
        if (lit_) engine::RenderSettings::SetAmbientLight(ambient_);
        ShippedCharacterFixture::TearDown();
    }

    // Steps the bake with the frame loop until it ends; the file it handed over.
    std::shared_ptr<QCDFileFormat> Bake(CharacterObject& character) {
        CharacterObjectBakeable* bakeable = CharacterObjectBakeable::Attach(character);
        // An ASSERT macro returns void and can't be used in a function with a result, so the
        // failure is recorded here and the null result stops the caller at its own
        // ASSERT_TRUE(file).
        EXPECT_NE(bakeable, nullptr);
        if (!bakeable) return nullptr;
        std::shared_ptr<QCDFileFormat> out;
        // The callback writes to the local out by reference, so out is declared before bake and
        // outlives it. If the bake never calls back, out stays null.
        BakeCharacter bake(*bakeable, *character.AvatarObject(), nullptr, [&out](std::shared_ptr<QCDFileFormat> f) { out = std::move(f); });
        engine::Routine routine = bake.StartBake();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Advance comes first in the condition, so the routine gets at least one step whatever the
        // clock says. Frames run only between steps: after the last step none has run yet, and
        // callers that need the old objects gone run frames themselves.
        while (routine.Advance() && std::chrono::steady_clock::now() < deadline) {
            Frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Tells a finished bake from one cut off by the 60 second deadline, where the loop also
        // ends but the routine isn't done.
        EXPECT_TRUE(routine.Done()) << "the bake ends";
        return out;
    }

    // The character seen from the front.
    std::shared_ptr<engine::Texture2D> Picture(const std::string& name) {
        engine::Object* cam = scene.CreateObject("Camera");
        // The camera stands on the positive z side and is turned half round to look back at the
        // origin, where the character stands. Live and baked characters are both taken from this
        // one place, which makes their pictures comparable pixel by pixel.
        cam->GetTransform().SetPosition({0, 0.95f, 3.0f});
        cam->GetTransform().SetEulerAngles({0, 180, 0});
        auto* camera = cam->AddComponent<engine::Camera>();
        camera->SetFieldOfView(40);
        camera->SetBackgroundColor({0, 0, 0, 1});
        // 120 by 160 gives 19200 pixels. The limits in the tests follow from it: a tenth is 1920
        // pixels and a hundredth is 192.
        const int w = 120, h = 160;
        engine::RenderTexture target(w, h, 24, engine::RenderTextureFormat::ARGB32, 1);
        camera->SetTargetTexture(&target);
        camera->Render();
        // The target is a local of this method, so the camera must let go of it before it is
        // destroyed.
        camera->SetTargetTexture(nullptr);
        auto picture = std::make_shared<engine::Texture2D>(w, h, engine::TextureFormat::RGBA32, false);
        engine::RenderTexture* previous = engine::RenderTexture::Active();
        // ReadPixels copies from the active render texture, not from the camera's target, so the
        // target is made active for the copy and the previous one is put back afterwards.
        engine::RenderTexture::SetActive(&target);
        picture->ReadPixels(engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0, 0);
        engine::RenderTexture::SetActive(previous);
        // Destroyed at once rather than at the end of the frame, so that no camera of an earlier
        // picture is left in the scene for later frames or pictures.
        scene.DestroyImmediate(cam);
        // The variable holds a path prefix, not a folder: with "/tmp/run" the picture "before"
        // goes to "/tmp/run.before.png".
        if (const char* out = std::getenv("QV_PICTURE_OUT")) test::WriteBytes(std::string(out) + "." + name + ".png", picture->EncodeToPNG());
        return picture;
    }

    engine::Color ambient_;
    bool lit_ = false;
};

TEST_F(LiveCharacterBake, TheAtlasMatchesTheReferenceAndTheReloadedFileDrawsTheSamePicture) {
    auto character = Make("female", UpdateCharacterMode::BakeMode);
    ASSERT_TRUE(character->IsAvatarReady());
    Frames(1);
    // Has to come before Bake, which leaves no live character to photograph.
    const std::shared_ptr<engine::Texture2D> before = Picture("before");
    const std::shared_ptr<QCDFileFormat> file = Bake(*character);
    ASSERT_TRUE(file);
    Frames(2);  // the live character's objects go
    EXPECT_EQ(character->AvatarObject(), nullptr) << "the bake consumes the live character";

    QCDFileFormat::ElementPtr png = file->GetItem(QCDdataParts::DiffuseAtlas).GetElement(QCDdataType::DAtl, 0);
    ASSERT_TRUE(png);
    // The 1 by 1 size is only a placeholder; LoadImage gives the texture the size of the PNG, as
    // the width check below relies on.
    engine::Texture2D atlas(1, 1);
    ASSERT_TRUE(atlas.LoadImage(png->Data));
    ASSERT_EQ(atlas.Width(), BakeCharacter::BAKE_WIDTH);
    const fs::path reference = fs::path(QV_TEST_FIXTURES) / "LiveCharacterAtlas.png";
    // The reference is written before it is read, so a run with this variable set compares the
    // atlas with itself and passes the pixel check. Setting it to an empty value counts as set,
    // since getenv then returns a non-null pointer.
    if (std::getenv("QV_WRITE_GOLDEN")) test::WriteBytes(reference, png->Data);
    engine::Texture2D expected(1, 1);
    ASSERT_TRUE(expected.LoadImage(test::ReadBytes(reference))) << reference;
    ASSERT_EQ(expected.Width(), atlas.Width());
    {
        const auto got = atlas.GetPixels32(), want = expected.GetPixels32();
        ASSERT_EQ(got.size(), want.size());
        std::size_t off = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Takes the largest difference of the four channels, not their sum: differences of 3,
            // 9, 0 and 2 give 9 and count as off, while 8, 8, 8 and 8 give 8 and don't.
            const int d = std::max({std::abs(got[i].r - want[i].r), std::abs(got[i].g - want[i].g), std::abs(got[i].b - want[i].b),
                                    std::abs(got[i].a - want[i].a)});
            if (d > 8) ++off;
        }
        // Fewer than one pixel in a thousand may be off. For an atlas of 1048576 pixels the limit
        // is 1048, so 1047 would still pass.
        EXPECT_LT(off, got.size() / 1000) << "pixels off the reference by more than 8 of 255";
    }

    // Saved with its template, read back as a film reads it.
    const engine::Json json = Template("female").Data();
    // The template block has to be added before SerializeToBytes, or the saved file would go out
    // without it.
    file->AddItem(QCDdataParts::Template, std::make_shared<QCDFileFormat::DataBlock>(
                                               std::make_shared<QCDFileFormat::DataElement>(QCDdataType::TmpL, json.dump())));
    const fs::path path = root / "baked.qcd";
    test::WriteBytes(path, file->SerializeToBytes(QCDSaveSettings::ContainsBakedData));
    // Reads through a new file object, so the baked character is built from the bytes on disk and
    // not from blocks still in memory. An error in writing or reading therefore shows up in the
    // picture.
    auto reread = std::make_shared<QCDFileFormat>(std::make_shared<NormalFileHandle>(path.string()));
    ASSERT_TRUE(reread->IsValid());
    ASSERT_TRUE(reread->LoadBakedCharacter());
    CatalogueSkeletons skeletons(*catalogue);
    BakedCharacterObject baked(scene, BakedCharacterObject::SkeletonID(ExtendedJObject(json)), std::make_shared<ExtendedJObject>(json), reread);
    const std::shared_ptr<engine::Texture2D> after = Picture("after");

    int figure = 0, differing = 0, navy = 0;
    double total = 0;
    const auto a = before->GetPixels(), b = after->GetPixels();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const float d = std::fabs(a[i].r - b[i].r) + std::fabs(a[i].g - b[i].g) + std::fabs(a[i].b - b[i].b);
        // The background is black with a sum of 0, so a sum above 0.1 marks a pixel of the
        // character. Without this count two empty pictures would pass the difference checks.
        if (a[i].r + a[i].g + a[i].b > 0.1f) ++figure;
        if (d > 0.15f) ++differing;
        // Blue has to lead red by 1.4 times and green by 1.2 times. A pixel of 0.05, 0.06, 0.12
        // counts, since 0.12 exceeds 0.07, 0.072 and the floor of 0.08; white does not, as 1 is
        // not above 1.4.
        if (b[i].b > b[i].r * 1.4f && b[i].b > b[i].g * 1.2f && b[i].b > 0.08f) ++navy;
        total += d;
    }
    EXPECT_GT(figure, static_cast<int>(a.size()) / 10) << "the character fills part of the picture";
    EXPECT_GT(navy, 200) << "the baked character wears its navy clothes, not white";
    EXPECT_LT(differing, static_cast<int>(a.size()) / 100) << "pixels that differ much";
    // Catches a slight change spread over the whole picture, which the count above misses: if each
    // pixel were off by 0.1, none would count as differing, but the mean of 0.1 would fail.
    EXPECT_LT(total / static_cast<double>(a.size()), 0.02) << "mean difference";
}

// Holds copies of a bone's pose and its parent's name instead of pointers, because the live bones
// are gone by the time the film actor is compared with them.
struct BonePose {
    std::string parent;
    engine::Vector3 localPosition;
    engine::Quaternion localRotation;
};

// Searches depth first, starting with the root itself, and returns null if no object has the name.
// If several share it, the first in child order wins.
engine::Transform* FindBone(engine::Transform& root, const std::string& name) {
    if (root.GetObject().Name() == name) return &root;
    for (engine::Transform* child : root.Children()) {
        if (engine::Transform* found = FindBone(*child, name)) return found;
    }
    return nullptr;
}

// The film actor of a baked character stands on the skeleton its creator character stood on,
// bone by bone, with the beard's attach joints beside it, and the film's animator controller
// moves its arms and head.
TEST_F(LiveCharacterBake, TheBakedActorHasTheBoneHierarchyItWasBakedFromAndItsAnimatorMovesIt) {
    auto character = Make("male", UpdateCharacterMode::BakeMode);
    ASSERT_TRUE(character->IsAvatarReady());
    Frames(1);
    std::map<std::string, BonePose> live;
    std::set<std::string> attachJoints;
    for (const std::string& name : character->Bones().GetKeys()) {
        engine::Transform* bone = character->Bones().GetItem(name).Get();
        ASSERT_TRUE(bone) << name;
        live[name] = {bone->Parent() ? bone->Parent()->GetObject().Name() : "", bone->LocalPosition(), bone->LocalRotation()};
    }
    // Keeps the comparison below from passing on an empty or nearly empty bone map.
    ASSERT_GT(live.size(), 20u);
    // A std::function rather than auto, because the lambda calls itself by name and must capture a
    // variable whose type is already known.
    std::function<void(engine::Transform&)> collect = [&](engine::Transform& t) {
        // rfind with position 0 can match only at the start, so this tests for a prefix without
        // searching the rest of the name.
        if (t.GetObject().Name().rfind("AttachPoint_Jnt_", 0) == 0) attachJoints.insert(t.GetObject().Name());
        for (engine::Transform* child : t.Children()) collect(*child);
    };
    collect(character->AvatarObject()->GetTransform());
    const std::shared_ptr<engine::Texture2D> before = Picture("male-before");
    const std::shared_ptr<QCDFileFormat> file = Bake(*character);
    ASSERT_TRUE(file);
    Frames(2);

    const engine::Json json = Template("male").Data();
    file->AddItem(QCDdataParts::Template, std::make_shared<QCDFileFormat::DataBlock>(
                                               std::make_shared<QCDFileFormat::DataElement>(QCDdataType::TmpL, json.dump())));
    const fs::path path = root / "baked-male.qcd";
    test::WriteBytes(path, file->SerializeToBytes(QCDSaveSettings::ContainsBakedData));
    auto reread = std::make_shared<QCDFileFormat>(std::make_shared<NormalFileHandle>(path.string()));
    ASSERT_TRUE(reread->LoadBakedCharacter());
    CatalogueSkeletons skeletons(*catalogue);
    BakedCharacterObject baked(scene, BakedCharacterObject::SkeletonID(ExtendedJObject(json)), std::make_shared<ExtendedJObject>(json), reread);
    engine::Object* actor = baked.avatarGO();
    ASSERT_TRUE(actor);
    EXPECT_EQ(actor->Name(), "skeleton.male.avatar.default");

    for (const auto& [name, pose] : live) {
        engine::Transform* bone = FindBone(actor->GetTransform(), name);
        ASSERT_TRUE(bone) << name;
        EXPECT_EQ(bone->Parent() ? bone->Parent()->GetObject().Name() : "", pose.parent) << name;
        EXPECT_LT((bone->LocalPosition() - pose.localPosition).Magnitude(), 1e-5f) << name;
        // A quaternion and its negative are the same rotation, so the absolute value of the dot
        // product is compared. The dot is the cosine of half the angle between them, so the limit
        // lets through about half a degree.
        EXPECT_GT(std::fabs(engine::Quaternion::Dot(bone->LocalRotation(), pose.localRotation)), 1.0f - 1e-5f) << name;
    }
    ASSERT_FALSE(attachJoints.empty()) << "the male character wears a beard";
    for (const std::string& name : attachJoints) EXPECT_TRUE(FindBone(actor->GetTransform(), name)) << name;
    // The beard is part of the combined body, bound to those joints.
    ASSERT_TRUE(baked.BodyPart());
    const std::vector<std::string>& bound = baked.BodyPart()->BoundBones();
    for (const std::string& name : attachJoints) EXPECT_NE(std::find(bound.begin(), bound.end(), name), bound.end()) << name;
    EXPECT_TRUE(actor->GetComponent<QuorvaneContactShadow>());
    // The same picture as the creator's character, beard included.
    Frames(1);
    // Taken before the controller is set below: once the animation plays, the pose would no longer
    // be the one in the earlier picture.
    const std::shared_ptr<engine::Texture2D> after = Picture("male-after");
    int differing = 0;
    const auto a = before->GetPixels(), b = after->GetPixels();
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::fabs(a[i].r - b[i].r) + std::fabs(a[i].g - b[i].g) + std::fabs(a[i].b - b[i].b) > 0.15f) ++differing;
    }
    EXPECT_LT(differing, static_cast<int>(a.size()) / 100) << "pixels that differ much";

    auto* animator = actor->GetComponent<engine::Animator>();
    ASSERT_TRUE(animator) << "the skeleton item's animator";
    EXPECT_TRUE(animator->Enabled());
    ASSERT_TRUE(animator->IsHuman());
    EXPECT_EQ(animator->GetBoneTransform(engine::HumanBodyBones::Hips), FindBone(actor->GetTransform(), "Mid_Spine_Jnt_00"));
    auto controller = engine::AnimatorController::FromJson(tools::CharacterControllerJson("CharacterAnimatorController"));
    ASSERT_TRUE(controller);
    animator->SetController(controller);
    animator->Play("idle");
    engine::Transform* shoulder = FindBone(actor->GetTransform(), "L_Shoulder_Jnt_00");
    engine::Transform* head = FindBone(actor->GetTransform(), "Mid_Head_Jnt_00");
    ASSERT_TRUE(shoulder && head);
    // Poses the actor at the start of the clip before the rotations are noted. Otherwise the jump
    // from the rest pose to the clip would count as movement, even if the clip itself stood still.
    animator->Update(0.0f);
    const engine::Quaternion shoulderAt0 = shoulder->LocalRotation(), headAt0 = head->LocalRotation();
    animator->Update(1.0f);
    EXPECT_LT(std::fabs(engine::Quaternion::Dot(shoulder->LocalRotation(), shoulderAt0)), 1.0f - 1e-6f) << "the arm moves";
    EXPECT_LT(std::fabs(engine::Quaternion::Dot(head->LocalRotation(), headAt0)), 1.0f - 1e-6f) << "the head moves";
    // The skin follows: the body's renderer is bound to the animated bones.
    engine::SkinnedMeshRenderer* body = baked.BodyPart()->Renderer();
    ASSERT_TRUE(body);
    // Compares pointers, not names: the renderer has to hold the very transform the animator just
    // moved, not another bone of the same name.
    EXPECT_NE(std::find(body->Bones().begin(), body->Bones().end(), shoulder), body->Bones().end());
}

// The custom character the application ships ("Arvid", the male base template of the shipped
// items, beard included) is the bake of the shipped items: a fresh bake gives the same meshes and
// bones and an atlas within a small tolerance. QV_WRITE_GOLDEN writes it (and its thumbnail) again.
TEST_F(LiveCharacterBake, TheShippedCustomCharacterIsTheBakeOfTheShippedItems) {
    ExtendedJObject shippedTemplate = Template("male");
    engine::Json json = shippedTemplate.Data();
    json["id"] = tools::BuiltinContent::kShippedCharacterId;
    json["name"] = tools::BuiltinContent::kShippedCharacterName;
    // The page shows a saved character by the thumbnail its template names.
    json["icon"] = CharacterSaveLoadHelp::BuildCharacterThumbnailIcon(ExtendedJObject(json));
    auto character = Make("male", UpdateCharacterMode::BakeMode);
    ASSERT_TRUE(character->IsAvatarReady());
    Frames(1);
    const std::shared_ptr<engine::Texture2D> thumbnail = Picture("shipped");
    // The character is made from the plain male template. The new id, name and icon exist only in
    // the JSON added to the file, so they have no part in the meshes or the atlas.
    const std::shared_ptr<QCDFileFormat> fresh = Bake(*character);
    ASSERT_TRUE(fresh);
    fresh->AddItem(QCDdataParts::Template, std::make_shared<QCDFileFormat::DataBlock>(
                                                std::make_shared<QCDFileFormat::DataElement>(QCDdataType::TmpL, json.dump())));
    const fs::path folder = QV_SHIPPED_CHARACTERS;
    const std::string base = CharacterSaveLoadHelp::BuildBasePath(ExtendedJObject(json));
    const fs::path shippedFile = folder / (base + ".qcd");
    // As with the atlas reference, writing comes first, so such a run then compares the fresh bake
    // with itself.
    if (std::getenv("QV_WRITE_GOLDEN")) {
        test::WriteBytes(shippedFile, fresh->SerializeToBytes(QCDSaveSettings::ContainsBakedData));
        test::WriteBytes(folder / (base + ".png"), thumbnail->EncodeToPNG());
    }
    ASSERT_TRUE(fs::exists(shippedFile)) << shippedFile;
    ASSERT_TRUE(fs::exists(folder / (base + ".png")));
    QCDFileFormat shipped(std::make_shared<NormalFileHandle>(shippedFile.string()));
    ASSERT_TRUE(shipped.IsValid());
    ASSERT_TRUE(shipped.LoadBakedCharacter());
    EXPECT_EQ(shipped.GetFileHeader()->GetSaveSetting(), QCDSaveSettings::ContainsBakedData);
    QCDFileFormat::ElementPtr tmpl = shipped.GetItem(QCDdataParts::Template).GetElement(QCDdataType::TmpL, 0);
    ASSERT_TRUE(tmpl);
    // Compares parsed values, so a difference in the spacing of the text doesn't matter.
    EXPECT_EQ(engine::ParseJson(shipped.TextOf(tmpl->Data), false), json) << "the male base template, named";
    // These blocks must be equal byte for byte; only the atlas below is given a tolerance.
    for (auto [part, type] : {std::pair{QCDdataParts::CombinedGeo, QCDdataType::CGeo}, std::pair{QCDdataParts::CombinedGeo, QCDdataType::SBns},
                              std::pair{QCDdataParts::Head, QCDdataType::Head}, std::pair{QCDdataParts::Head, QCDdataType::SBns},
                              std::pair{QCDdataParts::Head, QCDdataType::HBPM}}) {
        QCDFileFormat::ElementPtr a = shipped.GetItem(part).GetElement(type, 0), b = fresh->GetItem(part).GetElement(type, 0);
        ASSERT_TRUE(a && b) << static_cast<int>(part);
        EXPECT_EQ(a->Data, b->Data) << "part " << static_cast<int>(part) << " as the shipped items bake it";
    }
    EXPECT_EQ(shipped.GetItem(QCDdataParts::FacialHair).GetDataBlock()->Elements.size(),
              fresh->GetItem(QCDdataParts::FacialHair).GetDataBlock()->Elements.size());
    engine::Texture2D atlas(1, 1), expected(1, 1);
    ASSERT_TRUE(atlas.LoadImage(fresh->GetItem(QCDdataParts::DiffuseAtlas).GetElement(QCDdataType::DAtl, 0)->Data));
    ASSERT_TRUE(expected.LoadImage(shipped.GetItem(QCDdataParts::DiffuseAtlas).GetElement(QCDdataType::DAtl, 0)->Data));
    ASSERT_EQ(atlas.Width(), expected.Width());
    const auto got = atlas.GetPixels32(), want = expected.GetPixels32();
    std::size_t off = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const int d = std::max({std::abs(got[i].r - want[i].r), std::abs(got[i].g - want[i].g), std::abs(got[i].b - want[i].b)});
        if (d > 8) ++off;
    }
    EXPECT_LT(off, got.size() / 1000) << "atlas pixels off by more than 8 of 255";
}

// The head's lips and brows read their bands of the head's gradient: the lip colour chosen goes
// into the atlas, and the baked head's colours name no band any more.
TEST_F(LiveCharacterBake, TheHeadsLipsTakeTheChosenLipColourAndTheBakedHeadIsOpaque) {
    // Scales the 0 to 1 colour to bytes and allows less than 10 either way. The neutral green of
    // 0.5 becomes 127.5 and takes 118 to 137, the rose green of 0.35 becomes 89.25 and takes 80 to
    // 99, so no pixel can count as both.
    const auto near = [](const engine::Color32& p, engine::Color c) {
        return std::abs(p.r - c.r * 255.0f) < 10.0f && std::abs(p.g - c.g * 255.0f) < 10.0f && std::abs(p.b - c.b * 255.0f) < 10.0f;
    };
    std::map<std::string, std::vector<engine::Color32>> atlases;
    for (const char* lips : {"lips.gradient.neutral", "lips.gradient.rose"}) {
        SCOPED_TRACE(lips);
        ExtendedJObject chosen = Template("male");
        chosen.Data()["definition"]["lips"]["variation"] = lips;
        auto character = std::make_unique<CharacterObject>(*catalogue, "skeleton.male.avatar.default", UpdateCharacterMode::BakeMode);
        character->UpdateCharacterTemplate(chosen);
        ASSERT_TRUE(character->IsAvatarReady());
        Frames(1);
        const std::shared_ptr<QCDFileFormat> file = Bake(*character);
        ASSERT_TRUE(file);
        // Lets this round's live objects go before the next round makes its own character in the
        // same scene.
        Frames(2);
        QCDFileFormat::ElementPtr head = file->GetItem(QCDdataParts::Head).GetElement(QCDdataType::Head, 0);
        ASSERT_TRUE(head);
        const std::unique_ptr<engine::Mesh> mesh = MeshBakingUtilities::ReadMesh(head->Data, true);
        ASSERT_TRUE(mesh);
        // all_of is true for an empty range, so without this check a mesh with no colours would
        // pass the next one.
        ASSERT_FALSE(mesh->Colors().empty());
        EXPECT_TRUE(std::all_of(mesh->Colors().begin(), mesh->Colors().end(), [](const engine::Color& c) { return c.a == 1.0f; }));
        engine::Texture2D atlas(1, 1);
        ASSERT_TRUE(atlas.LoadImage(file->GetItem(QCDdataParts::DiffuseAtlas).GetElement(QCDdataType::DAtl, 0)->Data));
        atlases[lips] = atlas.GetPixels32();
    }
    // The lit ends of the shipped lip colours.
    const engine::Color neutral(0.72f, 0.5f, 0.46f), rose(0.8f, 0.35f, 0.4f);
    const auto count = [&](const std::vector<engine::Color32>& pixels, engine::Color c) {
        return std::count_if(pixels.begin(), pixels.end(), [&](const engine::Color32& p) { return near(p, c); });
    };
    // (A few pixels elsewhere, where the skin's shading passes, come near a lip colour.)
    const auto withNeutral = count(atlases["lips.gradient.neutral"], neutral), withRose = count(atlases["lips.gradient.rose"], rose);
    EXPECT_GT(withNeutral, 500);
    EXPECT_GT(withRose, 500);
    // The limits are relative to the atlas where the colour belongs: with 3000 rose pixels there,
    // the neutral atlas must have fewer than 300.
    EXPECT_LT(count(atlases["lips.gradient.neutral"], rose), withRose / 10);
    EXPECT_LT(count(atlases["lips.gradient.rose"], neutral), withNeutral / 10);
}

// The shipped character as a film shows it: on a floor of the contact shadows' layer it stands on
// its shadow, and its mouth opens with the jaw that lip sync turns.
TEST_F(LiveCharacterBake, TheShippedCharacterStandsOnItsShadowAndOpensItsMouth) {
    // Builds the file name as name, underscore, id. It must stay the same name that BuildBasePath
    // gives in the test above, or the file isn't found.
    const std::string base = std::string(tools::BuiltinContent::kShippedCharacterName) + "_" + tools::BuiltinContent::kShippedCharacterId;
    auto file = std::make_shared<QCDFileFormat>(std::make_shared<NormalFileHandle>((fs::path(QV_SHIPPED_CHARACTERS) / (base + ".qcd")).string()));
    ASSERT_TRUE(file->LoadBakedCharacter());
    QCDFileFormat::ElementPtr tmpl = file->GetItem(QCDdataParts::Template).GetElement(QCDdataType::TmpL, 0);
    ASSERT_TRUE(tmpl);
    auto characterTemplate = std::make_shared<ExtendedJObject>(engine::ParseJson(file->TextOf(tmpl->Data), false));

    engine::Mesh floorMesh{"Floor"};
    floorMesh.SetVertices({{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}});
    floorMesh.SetNormals({engine::Vector3::Up(), engine::Vector3::Up(), engine::Vector3::Up(), engine::Vector3::Up()});
    // Both triangles are wound so that their cross product points up, like the normals. Swapping
    // two indices would turn the floor to face down.
    floorMesh.SetTriangles({0, 2, 1, 0, 3, 2});
    floorMesh.RecalculateBounds();
    engine::Material floorMaterial("Quorvane/QuorvaneMobile-SimpleColor-CG");
    floorMaterial.SetMainColor({0.8f, 0.8f, 0.8f, 1.0f});
    engine::Object* floor = scene.CreateObject("Floor");
    floor->SetLayer(engine::LayerMask::NameToLayer("Water"));
    floor->AddComponent<engine::MeshFilter>()->SetSharedMesh(&floorMesh);
    floor->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(&floorMaterial);

    CatalogueSkeletons skeletons(*catalogue);
    BakedCharacterObject actor(scene, BakedCharacterObject::SkeletonID(*characterTemplate), characterTemplate, file);
    ASSERT_TRUE(actor.avatarGO());
    engine::Object* cam = scene.CreateObject("Camera");
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->SetBackgroundColor({0.2f, 0.3f, 0.5f, 1});
    constexpr int W = 320, H = 240;
    // Unlike Picture, this keeps one camera that the test moves between shots, so two shots differ
    // only by what changed in the scene.
    auto shoot = [&](const std::string& name) {
        engine::RenderTexture target(W, H, 24, engine::RenderTextureFormat::ARGB32, 1);
        camera->SetTargetTexture(&target);
        camera->Render();
        camera->SetTargetTexture(nullptr);
        auto picture = std::make_shared<engine::Texture2D>(W, H, engine::TextureFormat::RGBA32, false);
        engine::RenderTexture* previous = engine::RenderTexture::Active();
        engine::RenderTexture::SetActive(&target);
        picture->ReadPixels(engine::Rect(0, 0, static_cast<float>(W), static_cast<float>(H)), 0, 0);
        engine::RenderTexture::SetActive(previous);
        if (const char* out = std::getenv("QV_PICTURE_OUT")) test::WriteBytes(std::string(out) + "." + name + ".png", picture->EncodeToPNG());
        return picture->GetPixels();
    };
    // The feet from the front and low, before the shadow's projectors exist and after.
    cam->GetTransform().SetPosition({0.45f, 0.45f, 0.75f});
    cam->GetTransform().LookAt(engine::Vector3{0, 0.02f, 0.04f});
    const auto bare = shoot("feet-bare");
    // The shadow appears during these frames. Running a frame before the bare shot would put the
    // shadow in both pictures and leave nothing to compare.
    Frames(2);
    const auto shaded = shoot("feet-shadow");
    int darker = 0, lighter = 0;
    for (std::size_t i = 0; i < bare.size(); ++i) {
        const float b = bare[i].r + bare[i].g + bare[i].b, d = shaded[i].r + shaded[i].g + shaded[i].b;
        // The floor's brightness varies over the picture, so darkening is measured relative to
        // each pixel: one with a sum of 1.5 counts once it drops below 1.35.
        if (d < b * 0.9f) ++darker;
        if (d > b + 0.05f) ++lighter;
    }
    EXPECT_GT(darker, 60) << "the floor darkens around the shoes";
    // 320 by 240 is 76800 pixels, so the limit is 3840. A shadow spread over the whole floor would
    // fail here.
    EXPECT_LT(darker, W * H / 20) << "and only there";
    EXPECT_EQ(lighter, 0);

    // The face close up, the jaw shut and open.
    engine::Transform* jaw = actor.avatarGO()->GetTransform().Find("Transform/Mid_Root_Jnt_00/Mid_Spine_Jnt_00/Mid_Spine_Jnt_01/Mid_Spine_Jnt_02/Mid_Neck_Jnt_00/Mid_Head_Jnt_00/Mid_Head_Jnt_03");
    ASSERT_TRUE(jaw) << "the jaw of the skeleton item";
    cam->GetTransform().SetPosition({0, 1.62f, 0.6f});
    cam->GetTransform().LookAt(engine::Vector3{0, 1.62f, 0});
    camera->SetFieldOfView(30);
    Frames(1);
    const auto shut = shoot("mouth-shut");
    const engine::Quaternion rest = jaw->LocalRotation();
    // Multiplying on the right turns the jaw 14 degrees about its own z axis, on top of its rest
    // pose, rather than about the parent's axis.
    jaw->SetLocalRotation(rest * engine::Quaternion::Euler(0, 0, 14));
    Frames(1);
    const auto open = shoot("mouth-open");
    jaw->SetLocalRotation(rest);
    int changed = 0;
    for (std::size_t i = 0; i < shut.size(); ++i) {
        if (std::fabs(shut[i].r - open[i].r) + std::fabs(shut[i].g - open[i].g) + std::fabs(shut[i].b - open[i].b) > 0.2f) ++changed;
    }
    EXPECT_GT(changed, 30) << "the mouth region changes as the jaw opens";
    scene.DestroyImmediate(cam);
}

// The bake holds the character by handle, and the bakeable holds the character's objects by
// handle: once the character object is gone the handle reads as gone with its objects, at the end
// of the frame, and nothing it holds points into the character object.
TEST_F(LiveCharacterBake, TheBakeableGoesWithTheCharacter) {
    auto character = Make("female", UpdateCharacterMode::BakeMode);
    engine::Ref<IBakeableCharacter> handle = CharacterObjectBakeable::Attach(*character);
    ASSERT_TRUE(handle);
    // A second Attach must return the component already there, since Bake also calls Attach and
    // would otherwise leave the character with two.
    EXPECT_EQ(CharacterObjectBakeable::Attach(*character), handle.Get()) << "one per character";
    const std::vector<BakeItemInfo> head = handle->GetComponentInfo(CharacterParts::Head);
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head[0].id, "model.female.head.oval");
    ASSERT_NE(handle->GetItemComponent(CharacterParts::Head), nullptr);
    EXPECT_EQ(handle->GetItemComponent(CharacterParts::Head)->SharedMesh(), head[0].mesh);
    EXPECT_EQ(handle->GetItemComponent(CharacterParts::Eyes), nullptr) << "a rigid part has no skinned renderer";
    EXPECT_EQ(handle->outputBindPoses(), character->GetBindPoses());
    character.reset();
    // The objects are only marked for destruction when the character goes, so a frame has to end
    // before the handle reads as empty.
    Frames(1);
    EXPECT_FALSE(handle);
}

} // namespace
} // namespace qv
