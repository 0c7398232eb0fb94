// What a film shows of a custom character: the baked body and head drawn with the atlas and the
// vertex colours, standing where the skeleton puts it.
#include "characters/baked/BakedCharacterObject.h"
#include "characters/data/QCDFileFormat.h"
#include "content/tests/ContentTestUtil.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Light.h"
#include "engine/PngCodec.h"
#include "engine/Texture.h"
#include "tools/qcd/CustomCharacterWriter.h"
#include "tools/qcd/HumanoidSkeletonSource.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qv {
namespace {

TEST(CustomCharacterPicture, BakedCharacterIsDrawnInItsColours) {
    // The test judges pixels read back from a real device, so it skips before building anything on
    // other backends.
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    test::TempFolder folder;
    const auto path = folder.path / "Zoe_1.qcd";
    test::WriteBytes(path, tools::CustomCharacterFile({}));
    auto file = std::make_shared<QCDFileFormat>(test::Handle(path));
    ASSERT_TRUE(file->IsValid());
    // The baked data must be loaded before the character below is built from this same file
    // object.
    ASSERT_TRUE(file->LoadBakedCharacter());

    engine::Scene scene;
    engine::Object* cam = scene.CreateObject("Camera");
    cam->GetTransform().SetPosition({0, 1.0f, 3.2f});
    // The camera stands at z = 3.2 and is turned half round to look back towards the origin.
    cam->GetTransform().SetEulerAngles({0, 180, 0});
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->SetFieldOfView(40);
    // Black matters to the checks below: they tell figure from background by brightness and expect
    // exactly zero red in a corner.
    camera->SetBackgroundColor({0, 0, 0, 1});
    engine::Object* sun = scene.CreateObject("Sun");
    sun->GetTransform().SetEulerAngles({30, 160, 0});
    sun->AddComponent<engine::Light>()->SetType(engine::LightType::Directional);

    // The source is static state, so it is set before the character is built and cleared again
    // further down, or it would reach later tests.
    BakedCharacterObject::SetSkeletonSource(std::make_shared<tools::HumanoidSkeletonSource>(tools::CustomCharacterLook()));
    BakedCharacterObject character(scene, "skeleton.female.avatar.default",
                                   std::make_shared<ExtendedJObject>(tools::CustomCharacterTemplate({})), file);
    const int w = 96, h = 128;
    engine::RenderTexture target(w, h, 24, engine::RenderTextureFormat::ARGB32, 1);
    camera->SetTargetTexture(&target);
    camera->Render();
    // The target is destroyed before the scene that owns the camera, so the camera must let go of
    // it here.
    camera->SetTargetTexture(nullptr);
    engine::Texture2D picture(w, h, engine::TextureFormat::RGBA32, false);
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    // ReadPixels copies from the active render texture, hence the switch and the return to the
    // previous one.
    engine::RenderTexture::SetActive(&target);
    picture.ReadPixels(engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0, 0);
    engine::RenderTexture::SetActive(previous);
    BakedCharacterObject::SetSkeletonSource(nullptr);
    if (const char* out = std::getenv("QV_PICTURE_OUT")) test::WriteBytes(out, picture.EncodeToPNG());

    int figure = 0, green = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const engine::Color c = picture.GetPixel(x, y);
            if (c.r + c.g + c.b > 0.15f) ++figure;
            // Green must lead both other channels: (0.1, 0.3, 0.2) counts, while a grey (0.5, 0.5,
            // 0.5) fails because 0.5 is not above 0.65.
            if (c.g > c.r * 1.3f && c.g > c.b * 1.1f && c.g > 0.15f) ++green;
        }
    }
    // The frame has 96 * 128 = 12288 pixels, so the figure must cover more than 1024 and fewer
    // than 8192 of them.
    EXPECT_GT(figure, w * h / 12) << "the figure fills part of the frame";
    EXPECT_LT(figure, w * h * 2 / 3) << "and stands against the background";
    EXPECT_GT(green, 50) << "the shirt keeps its colour";
    EXPECT_EQ(picture.GetPixel(2, h - 3).r, 0.0f) << "a top corner shows the background";
}

} // namespace
} // namespace qv
