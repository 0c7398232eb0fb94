// The creator's live character object of the shipped items, baked through its bakeable component:
// the atlas matches the committed reference within a small tolerance, and the baked file read back
// as a film reads it draws the picture the live character drew.
#include "characters/baked/BakedCharacterObject.h"
#include "characters/baking/BakeCharacter.h"
#include "characters/baking/BakeShader.h"
#include "characters/baking/CharacterObjectBakeable.h"
#include "characters/object/tests/ShippedCharacterFixture.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Light.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "host/files/NormalFileHandle.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

class LiveCharacterBake : public test::ShippedCharacterFixture {
protected:
    void SetUp() override {
        if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
        BakeShader::Register();
        ShippedCharacterFixture::SetUp();
        ambient_ = engine::RenderSettings::AmbientLight();
        lit_ = true;
        // Ambient light only: the film's lit shader then shows the atlas as it is.
        engine::RenderSettings::SetAmbientLight({1, 1, 1, 1});
    }
    void TearDown() override {
        if (lit_) engine::RenderSettings::SetAmbientLight(ambient_);
        ShippedCharacterFixture::TearDown();
    }

    // Steps the bake with the frame loop until it ends; the file it handed over.
    std::shared_ptr<QCDFileFormat> Bake(CharacterObject& character) {
        CharacterObjectBakeable* bakeable = CharacterObjectBakeable::Attach(character);
        EXPECT_NE(bakeable, nullptr);
        if (!bakeable) return nullptr;
        std::shared_ptr<QCDFileFormat> out;
        BakeCharacter bake(*bakeable, *character.AvatarObject(), nullptr, [&out](std::shared_ptr<QCDFileFormat> f) { out = std::move(f); });
        engine::Routine routine = bake.StartBake();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (routine.Advance() && std::chrono::steady_clock::now() < deadline) {
            Frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(routine.Done()) << "the bake ends";
        return out;
    }

    // The character seen from the front.
    std::shared_ptr<engine::Texture2D> Picture(const std::string& name) {
        engine::Object* cam = scene.CreateObject("Camera");
        cam->GetTransform().SetPosition({0, 0.95f, 3.0f});
        cam->GetTransform().SetEulerAngles({0, 180, 0});
        auto* camera = cam->AddComponent<engine::Camera>();
        camera->SetFieldOfView(40);
        camera->SetBackgroundColor({0, 0, 0, 1});
        const int w = 120, h = 160;
        engine::RenderTexture target(w, h, 24, engine::RenderTextureFormat::ARGB32, 1);
        camera->SetTargetTexture(&target);
        camera->Render();
        camera->SetTargetTexture(nullptr);
        auto picture = std::make_shared<engine::Texture2D>(w, h, engine::TextureFormat::RGBA32, false);
        engine::RenderTexture* previous = engine::RenderTexture::Active();
        engine::RenderTexture::SetActive(&target);
        picture->ReadPixels(engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0, 0);
        engine::RenderTexture::SetActive(previous);
        scene.DestroyImmediate(cam);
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
    const std::shared_ptr<engine::Texture2D> before = Picture("before");
    const std::shared_ptr<QCDFileFormat> file = Bake(*character);
    ASSERT_TRUE(file);
    Frames(2);  // the live character's objects go
    EXPECT_EQ(character->AvatarObject(), nullptr) << "the bake consumes the live character";

    QCDFileFormat::ElementPtr png = file->GetItem(QCDdataParts::DiffuseAtlas).GetElement(QCDdataType::DAtl, 0);
    ASSERT_TRUE(png);
    engine::Texture2D atlas(1, 1);
    ASSERT_TRUE(atlas.LoadImage(png->Data));
    ASSERT_EQ(atlas.Width(), BakeCharacter::BAKE_WIDTH);
    const fs::path reference = fs::path(QV_TEST_FIXTURES) / "LiveCharacterAtlas.png";
    if (std::getenv("QV_WRITE_GOLDEN")) test::WriteBytes(reference, png->Data);
    engine::Texture2D expected(1, 1);
    ASSERT_TRUE(expected.LoadImage(test::ReadBytes(reference))) << reference;
    ASSERT_EQ(expected.Width(), atlas.Width());
    {
        const auto got = atlas.GetPixels32(), want = expected.GetPixels32();
        ASSERT_EQ(got.size(), want.size());
        std::size_t off = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const int d = std::max({std::abs(got[i].r - want[i].r), std::abs(got[i].g - want[i].g), std::abs(got[i].b - want[i].b),
                                    std::abs(got[i].a - want[i].a)});
            if (d > 8) ++off;
        }
        EXPECT_LT(off, got.size() / 1000) << "pixels off the reference by more than 8 of 255";
    }

    // Saved with its template, read back as a film reads it.
    const engine::Json json = Template("female").Data();
    file->AddItem(QCDdataParts::Template, std::make_shared<QCDFileFormat::DataBlock>(
                                               std::make_shared<QCDFileFormat::DataElement>(QCDdataType::TmpL, json.dump())));
    const fs::path path = root / "baked.qcd";
    test::WriteBytes(path, file->SerializeToBytes(QCDSaveSettings::ContainsBakedData));
    auto reread = std::make_shared<QCDFileFormat>(std::make_shared<NormalFileHandle>(path.string()));
    ASSERT_TRUE(reread->IsValid());
    ASSERT_TRUE(reread->LoadBakedCharacter());
    BakedCharacterObject baked(scene, BakedCharacterObject::SkeletonID(ExtendedJObject(json)), std::make_shared<ExtendedJObject>(json), reread);
    const std::shared_ptr<engine::Texture2D> after = Picture("after");

    int figure = 0, differing = 0, navy = 0;
    double total = 0;
    const auto a = before->GetPixels(), b = after->GetPixels();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const float d = std::fabs(a[i].r - b[i].r) + std::fabs(a[i].g - b[i].g) + std::fabs(a[i].b - b[i].b);
        if (a[i].r + a[i].g + a[i].b > 0.1f) ++figure;
        if (d > 0.15f) ++differing;
        if (b[i].b > b[i].r * 1.4f && b[i].b > b[i].g * 1.2f && b[i].b > 0.08f) ++navy;
        total += d;
    }
    EXPECT_GT(figure, static_cast<int>(a.size()) / 10) << "the character fills part of the picture";
    EXPECT_GT(navy, 200) << "the baked character wears its navy clothes, not white";
    EXPECT_LT(differing, static_cast<int>(a.size()) / 100) << "pixels that differ much";
    EXPECT_LT(total / static_cast<double>(a.size()), 0.02) << "mean difference";
}

// The bake holds the character by handle, and the bakeable holds the character's objects by
// handle: once the character object is gone the handle reads as gone with its objects, at the end
// of the frame, and nothing it holds points into the character object.
TEST_F(LiveCharacterBake, TheBakeableGoesWithTheCharacter) {
    auto character = Make("female", UpdateCharacterMode::BakeMode);
    engine::Ref<IBakeableCharacter> handle = CharacterObjectBakeable::Attach(*character);
    ASSERT_TRUE(handle);
    EXPECT_EQ(CharacterObjectBakeable::Attach(*character), handle.Get()) << "one per character";
    const std::vector<BakeItemInfo> head = handle->GetComponentInfo(CharacterParts::Head);
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head[0].id, "model.female.head.oval");
    ASSERT_NE(handle->GetItemComponent(CharacterParts::Head), nullptr);
    EXPECT_EQ(handle->GetItemComponent(CharacterParts::Head)->SharedMesh(), head[0].mesh);
    EXPECT_EQ(handle->GetItemComponent(CharacterParts::Eyes), nullptr) << "a rigid part has no skinned renderer";
    EXPECT_EQ(handle->outputBindPoses(), character->GetBindPoses());
    character.reset();
    Frames(1);
    EXPECT_FALSE(handle);
}

} // namespace
} // namespace qv
